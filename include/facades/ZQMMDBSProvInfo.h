/// \file
/// Storage provisioning: provisioning records of arrays, storage pools, array
/// volumes, LUNs and hosts kept in their tables, and whole provisioning
/// messages (StorageProvisioning::MMSProvInfo) exchanged as XML with the
/// provisioning procedures of the database.
///
/// Results: the procedure operations and the work lists 0 or -1; the table
/// writes and the lists 0 or the facade's error code; manageHost 0 or -1.
/// On failure the facade holds a code and a text that is never empty. Message
/// texts are logged with every password masked (CNMessageBase::maskedText).
#pragma once

#include "core/ZQMMDBbase.h"
#include "xml/SProvMessages.h"

#include <list>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;              // db/DBtable.h
struct SProvHost_t;        // Db/Platform/SProvHost.h
struct SProvLUN_t;         // Db/Platform/SProvLUN.h
struct SProvArrayVolume_t; // Db/Platform/SProvArrayVolume.h
struct SProvStoragePool_t; // Db/Platform/SProvStoragePool.h
struct SProvArray_t;       // Db/Platform/SProvArray.h
struct SProvCriteria_t;    // Db/Platform/SProvCriteria.h
struct SProvProtocol_t;    // Db/Platform/SProvProtocol.h

///@{
/// Codes of the provisioning operations.
constexpr int SPROV_ERR_GET_INFO = 70001;      ///< reading a provisioning message failed
constexpr int SPROV_ERR_PREPROCESS = 70006;    ///< pre-processing a provisioning request failed
constexpr int SPROV_ERR_CLEANUP = 70007;       ///< the cleanup procedure failed
constexpr int SPROV_ERR_MAP = 70008;           ///< pre-processing a map or reading the expired LUNs failed
constexpr int SPROV_ERR_UNMAP_LIST = 70010;    ///< reading the disks to unmap failed
constexpr int SPROV_ERR_DELETE_LIST = 70012;   ///< reading the disks to delete failed
constexpr int SPROV_ERR_UPDATE = 70019;        ///< updating a message or resolving LUNs to users failed
constexpr int SPROV_ERR_MESSAGE_WRITE = 60264; ///< status of a message whose whole add or update failed
constexpr int SPROV_ERR_BAD_ANSWER = 70020;    ///< a procedure's answer is not a provisioning message
///@}

/// Storage provisioning.
class ZQMMDBSProvInfo : public ZQMMDBbase {
public:
    /// flag is kept in the object; no operation reads it.
    explicit ZQMMDBSProvInfo(bool flag = false);
    ~ZQMMDBSProvInfo() override;

    ///@{
    /// A failure's code and text, given in steps: setErrorCode sets the code
    /// and begins a new failure, whose first text (setErrorString) replaces
    /// whatever an earlier step or call left; each further text of the same
    /// failure is added after it. A code set without a text keeps the text
    /// there.
    void setErrorCode(int code);
    void setErrorString(const char* text);
    ///@}
    /// Error code (field 3) and status (field 2) of the message, both value.
    void setStatusAndError(StorageProvisioning::MMSProvInfo* info, int value);

    // ---- Procedure exchange ----
    ///@{
    /// The message goes to the procedure as XML; on success its lists
    /// (associations, LUNs, array families) and request client are replaced
    /// by the procedure's answer. Every part and entry of the answer is read
    /// when it arrives (sprovReadable): an answer with one that is not
    /// readable fails the exchange with 70020 and leaves the message as it
    /// was. A request flagged for Korvid goes to the
    /// Korvid twin, which also reports a failure into the message's error
    /// code and text, and sets the request's flags to 8 on success. A request
    /// of which a part or an entry cannot be read (sprovReadable: an element
    /// of another class, a value that does not fit its field) goes to no
    /// procedure: -1 with 103 and a text naming it, nothing read or written,
    /// the message left as it was but for that report.
    int updateSProvInfo(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int updateKorvidSProvInfo(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int preProcessProvisionOp(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int preProcessKorvidProvisionOp(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int getSProvInfo(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int getKorvidSProvInfo(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int addMountInfo(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int addKorvidMountInfo(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int doSProvCleanUp(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int resolveLunsToUsers(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    ///@}

    // ---- Work lists ----
    ///@{
    /// One message per result row of the procedure, in order; the list is
    /// emptied first. The first failure ends the list there: an answer with
    /// an error code of 1 or more (-1 with that code), a row that is not a
    /// provisioning message or has an entry that is not readable (-1 with
    /// 70020), a failed read (-1 with the list's code).
    int getExpiredLUNs(std::list<StorageProvisioning::MMSProvInfo>& infos, DBtran* tran);
    int getDisksToUnmap(std::list<StorageProvisioning::MMSProvInfo>& infos, DBtran* tran);
    int getDisksToDelete(std::list<StorageProvisioning::MMSProvInfo>& infos, DBtran* tran);
    ///@}

    // ---- Row conversions ----
    ///@{
    /// A provisioning row into a message, field by field; the row's 32-bit
    /// numbers widen with their sign, texts are copied whole.
    void copyDBToXDRInfo(StorageProvisioning::MMSProvHostInfo& info, const SProvHost_t& row);
    void copyDBToXDRInfo(StorageProvisioning::MMSProvCriteriaInfo& info, const SProvCriteria_t& row);
    void copyDBToXDRInfo(StorageProvisioning::MMSProvProtocolInfo& info, const SProvProtocol_t& row);
    void copyDBToXDRInfo(StorageProvisioning::MMSProvLUNInfo& info, const SProvLUN_t& row);
    void copyDBToXDRInfo(StorageProvisioning::MMSProvArrayVolumeInfo& info, const SProvArrayVolume_t& row);
    void copyDBToXDRInfo(StorageProvisioning::MMSProvStoragePoolInfo& info, const SProvStoragePool_t& row);
    void copyDBToXDRInfo(StorageProvisioning::MMSProvArrayInfo& info, const SProvArray_t& row);
    ///@}
    ///@{
    /// A message into a provisioning row: 0, or 103 in the facade (the row
    /// untouched) for an id of the message wider than its 32-bit column or a
    /// part that cannot be read (a host's client, user, user group or
    /// reserve, a LUN's user: never taken for 0);
    /// states, flags and reserve numbers go in as their low 32 bits, texts
    /// are cut on a character boundary to their fields.
    int copyXDRInfoToDB(SProvHost_t& row, StorageProvisioning::MMSProvHostInfo info);
    int copyXDRInfoToDB(SProvLUN_t& row, StorageProvisioning::MMSProvLUNInfo info);
    int copyXDRInfoToDB(SProvArrayVolume_t& row, StorageProvisioning::MMSProvArrayVolumeInfo info);
    int copyXDRInfoToDB(SProvStoragePool_t& row, StorageProvisioning::MMSProvStoragePoolInfo info);
    int copyXDRInfoToDB(SProvArray_t& row, StorageProvisioning::MMSProvArrayInfo info);
    ///@}

    // ---- Table writes ----
    ///@{
    /// One record on the caller's transaction (may be null); the host and LUN
    /// adds write the new id into the message. The whole-message operations
    /// are one unit of their own: inside the caller's transaction when one is
    /// given (never ended there; a failure undoes the message's writes only),
    /// else a transaction of their own. An
    /// id of the message wider than its 32-bit column (a record's, a LUN's,
    /// a volume's, a mount's) is refused with 103 before it is used: nothing
    /// is read or written for it, and a whole message's unit is rolled back.
    /// A whole message of which a part or an entry cannot be read (an element
    /// of another class, a value that does not fit its field) is refused
    /// with 103 and a text naming it, before anything is read or written;
    /// the message is left as it was. So is a host or LUN record of which a
    /// part cannot be read (a host's client, user, user group or reserve, a
    /// LUN's user), in its add and in the LUN's update. The whole delete of
    /// a create or delete runs the clean-up (doSProvCleanUp) in its unit
    /// after the records go; a clean-up that does not succeed is logged and
    /// left in the facade (the procedure's code and text, or 70007 with the
    /// database's diagnostic), and the delete goes on and returns 0.
    int addXDRInfoToDB(StorageProvisioning::MMSProvHostInfo& info, DBtran* tran);
    int addXDRInfoToDB(StorageProvisioning::MMSProvLUNInfo& info, DBtran* tran);
    int addXDRInfoToDB(StorageProvisioning::MMSProvArrayVolumeInfo& info, DBtran* tran);
    int addXDRInfoToDB(StorageProvisioning::MMSProvStoragePoolInfo& info, DBtran* tran);
    int addXDRInfoToDB(StorageProvisioning::MMSProvArrayInfo& info, DBtran* tran);
    int addXDRInfoToDB(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int updateXDRInfoToDB(StorageProvisioning::MMSProvLUNInfo& info, DBtran* tran);
    int updateXDRInfoToDB(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    int deleteXDRInfoFromDB(StorageProvisioning::MMSProvHostInfo& info, DBtran* tran);
    int deleteXDRInfoFromDB(StorageProvisioning::MMSProvLUNInfo& info, DBtran* tran);
    int deleteXDRInfoFromDB(StorageProvisioning::MMSProvArrayVolumeInfo& info, DBtran* tran);
    int deleteXDRInfoFromDB(StorageProvisioning::MMSProvStoragePoolInfo& info, DBtran* tran);
    int deleteXDRInfoFromDB(StorageProvisioning::MMSProvArrayInfo& info, DBtran* tran);
    int deleteXDRInfoFromDB(StorageProvisioning::MMSProvInfo& info, DBtran* tran);
    ///@}

    // ---- Hosts and lists ----
    /// Operation 1 adds the host (id below 1; the new id goes into the
    /// message), 2 deletes it, 3 writes its enabled value and flags where
    /// they differ (id not 0); any other operation does nothing. Each write
    /// is a statement of its own, without a transaction. 0; -1 with
    /// the table's code and text, or with 103 for a host id that does not
    /// suit the operation or is wider than 32 bits, or for a host to add of
    /// which a part cannot be read (as for addXDRInfoToDB; nothing done).
    int manageHost(StorageProvisioning::MMSProvHostInfo& info, int operation);
    ///@{
    /// Lists of a provisioning message, without a transaction; each result is
    /// 0 or the facade's error code. getHostList sets the message's hosts to
    /// those of the request's user (a user id wider than 32 bits: 103, nothing
    /// read; a request of which a part cannot be read, its options, user or
    /// client: 103 with a text naming it, nothing read, the message as it
    /// was); getCriteriaList and getProtocolList set the criteria and
    /// protocols to every row of their table; a failed read leaves the list as
    /// it was, with the table's code and text. No field of the message holds
    /// groups, clients or end points: getGroupList, getClientList and
    /// getEndPointList do nothing and return 0. getArrayFamilyList and
    /// getLUNList read nothing either (those lists come from getSProvInfo):
    /// they return 0 too, whatever an earlier call left in the facade, and
    /// leave that as it was.
    int getGroupList(StorageProvisioning::MMSProvInfo& info);
    int getClientList(StorageProvisioning::MMSProvInfo& info);
    int getHostList(StorageProvisioning::MMSProvInfo& info);
    int getCriteriaList(StorageProvisioning::MMSProvInfo& info);
    int getProtocolList(StorageProvisioning::MMSProvInfo& info);
    int getEndPointList(StorageProvisioning::MMSProvInfo& info);
    int getArrayFamilyList(StorageProvisioning::MMSProvInfo& info);
    int getLUNList(StorageProvisioning::MMSProvInfo& info);
    ///@}

private:
    bool m_flag;
    /// Whether the failure begun by the last setErrorCode has its text yet.
    bool m_failureTextBegun = false;
};

ZQMMDB_API_END
