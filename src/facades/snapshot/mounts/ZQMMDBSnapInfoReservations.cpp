// Snapshot facade: snap reservations of the volumes of a set (taken,
// counted, handed to the console on failover, released) and the extension
// of their periods for a mount.
#include "facades/ZQMMDBSnapInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/snapshot/mounts/SMSnapResourceDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Metadata type that marks a console job's call as a GUI mount: addSnapResource looks for any
// entry of this type, and reservationFlags then gives such a set the GUI mount kind.
constexpr int kMdtGuiMount = 99;
// Kinds of reservation (the flags of a row).
constexpr int kResConsole = 0x2;
// Row flag bits: reservationFlags picks at most one kind and may OR in the console and failover
// bits; only the browse and job mount kinds keep a RefCount of holders.
constexpr int kResLiveBrowse = 0x20;
constexpr int kResBrowse = 0x40;
constexpr int kResJobMount = 0x80;
constexpr int kResGuiMount = 0x100;
constexpr int kResFailover = 0x200;
// Action flags of the set.
constexpr int kActionLiveBrowse = 0x20;
constexpr int kActionBrowse = 0x40;
constexpr int kActionJobMount = 0x80;
// This bit is tested against getSnapActionFlagsEx, the extended action flags, so it is wider than
// an int.
constexpr long long kActionFailover = 0x800000000LL;
// Values of getOpSource: a console-sourced job call adds the console bit, and on release
// kOpSourceAll drops every row of the volume while kOpSourceConsole drops only this job's rows.
constexpr int kOpSourceConsole = 2;
constexpr int kOpSourceAll = 3;
// Values of getSnapOpType: releaseVolumeReservation acts only on a mount or on either delete type;
// any other op type releases nothing and returns 0.
constexpr int kOpTypeMount = 3;
constexpr int kOpTypeDeleteA = 1;
constexpr int kOpTypeDeleteB = 4;

// Statuses written onto the set with setStatusAndError when an add, a delete or an extension
// fails.
constexpr int kStatusAddFailed = 60275;
constexpr int kStatusDeleteFailed = 60276;
constexpr int kStatusExtendFailed = 60347;
// Expiry used for a failover handoff when the configured value cannot be read or is 0; it is
// multiplied by 60 to give the row's ExpiryPeriod in minutes.
constexpr int kDefaultFailoverHours = 262800;
// The MountStatus that extendSnapVolumeMount demands of every volume or mount volume row before it
// changes any period.
constexpr int kMountedStatus = 59;
// Metadata type whose text's leading number is the amount extendSnapVolumeMount adds to each
// period.
constexpr int kMdtExtension = 100;

const char kAddTag[] = "ZQMMDBSnapInfo::addSnapResource";
const char kDeleteTag[] = "ZQMMDBSnapInfo::deletSnapResource";

// The reservation kinds a call takes, the same for every volume of the set.
int reservationFlags(const SMVolSnapInfo& set, bool guiMount)
{
    int flags = 0;
    const int actions = set.getSnapActionFlags();
    // A console job gets exactly one kind, in order GUI mount, live browse, plain console; e.g. a
    // console set with the live browse action and no GUI mount entry gives 0x20.
    if (set.getJobId() == ZQMMDBSnapInfo::kConsoleJobId) {
        if (guiMount)
            flags = kResGuiMount;
        else if (actions & kActionLiveBrowse)
            flags = kResLiveBrowse;
        else
            flags = kResConsole;
    } else {
        // Browse wins over job mount, and a job set with neither action keeps 0 here; a
        // console-sourced job mount adds the console bit, giving 0x82.
        if (actions & kActionBrowse)
            flags = kResBrowse;
        else if (actions & kActionJobMount)
            flags = kResJobMount;
        if (set.getOpSource() == kOpSourceConsole)
            flags |= kResConsole;
    }
    // The failover bit is added for console and job sets alike; on an existing volume row it makes
    // addVolumeReservation hand the row to the console job.
    if (set.getSnapActionFlagsEx() & kActionFailover)
        flags |= kResFailover;
    return flags;
}

// A period in minutes that stays within 32 bits.
int clampToInt(long long value)
{
    // Saturates rather than wraps: an expiry plus an extension that passes 2147483647 is stored as
    // 2147483647.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// A table call failed: its code and text into the facade, the trace line
// (format's last two conversions take them); -1.
template <class... Args>
int traceFailure(ZQMMDBSnapInfo& facade, MMS2BaseError& table, const char* tag, int jobId, const char* format,
                 Args... args)
{
    // The table's error goes into the facade first, so the two values appended to the trace line
    // are the copied code and text.
    zqPassError(facade, table);
    ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, jobId, -1, format, args..., facade.m_errorCode,
                                             facade.m_errorString);
    return -1;
}

// A second console mount of a volume (or of its mount volume, when not 0)
// without the live-browse flag: 60275 with a text naming it; -1.
int refuseSecondConsoleMount(ZQMMDBSnapInfo& facade, int volumeId, int mountVolumeId)
{
    // Zeroed buffer; snprintf cuts a longer text to 159 characters and keeps it terminated.
    char detail[160] = {};
    if (mountVolumeId != 0)
        std::snprintf(detail, sizeof detail,
                      "mount volume [%d] of volume [%d] is reserved for a console mount already; only one is allowed",
                      mountVolumeId, volumeId);
    else
        std::snprintf(detail, sizeof detail, "volume [%d] is reserved for a console mount already; only one is allowed",
                      volumeId);
    // The caller then marks the set with the same status through its failure path.
    zqSetCode(facade, kStatusAddFailed, false, detail);
    return -1;
}

// The caller's transaction is not started: 290 with its text, the trace
// line under tag.
void refuseNoTransaction(ZQMMDBSnapInfo& facade, const char* tag, int jobId)
{
    zqSetCode(facade, MM_ERR_TRAN_NOT_STARTED, false, "the caller's database transaction is not started");
    ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, jobId, -1, "Database transaction is not started.");
}

// Adds a new reservation row: 0, or -1 traced.
int addRow(ZQMMDBSnapInfo& facade, SMSnapResourceDB& resources, SMSnapResource_t& row, DBtran* tran)
{
    int id = 0;
    if (resources.addSnapResource(row, id, tran) == 0)
        return 0;
    // The new row's id is not used; a failed insert traces the volume id and returns -1.
    return traceFailure(facade, resources, kAddTag, row.JobId,
                        "Failed to add record into SMSnapResource table for SMVolumeId[%d] with error [%d]: %s",
                        row.SMVolumeId);
}

// The number at the start of a text, as atoi reads it (0 without digits),
// kept within 32 bits.
int readLeadingNumber(const std::string& text) { return clampToInt(std::strtoll(text.c_str(), nullptr, 10)); }

// The set's reserve text as a row keeps it.
std::string storedText(const SMVolSnapInfo& set)
{
    // Copying through a row's own field truncates the text exactly as a stored row would, so the
    // later comparison with a stored ReserveFieldStr still matches a text that was cut when it was
    // stored.
    SMSnapResource_t row;
    zqstrcpy(row.ReserveFieldStr, set.getReserveFieldStr().c_str(), sizeof row.ReserveFieldStr);
    return row.ReserveFieldStr;
}

// Reserves a whole volume for the set's job. Adds a new row unless the job holds exactly one row
// for the volume; that one row is then changed by kind, refused, or left as is. Returns 0 when
// added, written or unchanged, and -1 after a traced failure or a refusal.
int addVolumeReservation(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, int volumeId, int flags, const std::string& text,
                         const std::string& opType, SMSnapResourceDB& resources, DBtran* tran)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    const int jobId = set.getJobId();
    MMTableList<SMSnapResource_t> rows;
    // Only a count of exactly 1 leads to an update; 0 rows, or more than one, lead to adding
    // another row.
    if (resources.getListBySMVolumeIdJobId(volumeId, jobId, rows.list, rows.count, tran) != 0) {
        return traceFailure(facade, resources, kAddTag, jobId,
                            "Failed to get SMSnapResource entries for SMVolumeId[%d] JobId [%d] with error [%d:%s]",
                            volumeId, jobId);
    }
    if (rows.count != 1) {
        SMSnapResource_t row;
        row.JobId = jobId;
        row.SMVolumeId = volumeId;
        row.Flags = flags > 0 ? flags : 0;
        row.MountVolumeId = 0;
        // Only a lone browse or lone job mount kind starts RefCount at 1, and only browse keeps
        // the reserve text; combined flags such as 0x82 match neither and leave RefCount unset
        // here.
        if (flags == kResBrowse) {
            row.RefCount = 1;
            zqstrcpy(row.ReserveFieldStr, text.c_str(), sizeof row.ReserveFieldStr);
        } else if (flags == kResJobMount) {
            row.RefCount = 1;
        }
        return addRow(facade, resources, row, tran);
    }
    SMSnapResource_t& row = rows.list[0];
    if (flags & kResFailover) {
        // PrevJobId keeps the job. Because row.JobId now differs from jobId, the branches below
        // write the row without touching its count.
        row.PrevJobId = row.JobId;
        row.JobId = ZQMMDBSnapInfo::kConsoleJobId;
        int hours = 0;
        MMConfigsDB configs(debug);
        // A failed read or a configured 0 both fall back to the default; e.g. 24 configured hours
        // give ExpiryPeriod 1440.
        if (configs.getConfigParamValue("MMCONFIG_SNAP_FAILOVER_EXPIRY_INTERVAL_HOURS", hours, tran) != 0 || hours == 0)
            hours = kDefaultFailoverHours;
        row.ExpiryPeriod = clampToInt(static_cast<long long>(hours) * 60);
        row.Flags |= flags;
    }
    // The console job already holds the row: only a live browse call may share it and add its
    // bits; any other console kind is refused with 60275 and nothing is written.
    if (jobId == ZQMMDBSnapInfo::kConsoleJobId) {
        if ((flags & kResLiveBrowse) == 0) {
            debug.DebugMM(1, 0, kAddTag, jobId, -1,
                          "Already Snap Reservation for GUI Mount for SMVolumeId[%d] JobId [%d] is present. Only "
                          "one GUI Mount is allowed. Hence failing ...",
                          volumeId, jobId);
            return refuseSecondConsoleMount(facade, volumeId, 0);
        }
        row.Flags |= flags;
    } else if (row.JobId != jobId) {
        // Handed to the console just now.
    } else if (flags == kResBrowse) {
        // An empty text starts a fresh hold, the same text adds a holder, and a different text
        // restarts at one holder; e.g. RefCount 2 with "A", then a call with "B", gives RefCount 1
        // and text "B".
        if (row.ReserveFieldStr[0] == '\0') {
            row.Flags |= kResBrowse;
            row.RefCount = 1;
            zqstrcpy(row.ReserveFieldStr, text.c_str(), sizeof row.ReserveFieldStr);
        } else if (text == row.ReserveFieldStr) {
            ++row.RefCount;
        } else {
            row.RefCount = 1;
            zqstrcpy(row.ReserveFieldStr, text.c_str(), sizeof row.ReserveFieldStr);
        }
    } else if (flags == kResJobMount) {
        ++row.RefCount;
        row.Flags |= kResJobMount;
    } else {
        // Any other kind, combined flags included, is already covered by the row: 0 is returned
        // without a write.
        debug.DebugMM(3, 0, kAddTag, jobId, -1,
                      "SMSnapResource entry for SMVolumeId [%d] JobId [%d] SnapOpType [%s] already exists [%d]",
                      volumeId, jobId, opType.c_str(), rows.count);
        return 0;
    }
    // One write serves every branch above that changed the row.
    if (resources.updateSnapResourceRow(row, tran) != 0) {
        return traceFailure(
            facade, resources, kAddTag, jobId,
            "Failed to increment ref count for SMVolumeId[%d] SMResourceId[%d] for JobId[%d] with error "
            "[%d]: %s",
            row.SMVolumeId, row.Id, row.JobId);
    }
    return 0;
}

// Reserves one mount volume of a volume for the set's job, keyed by job and mount volume. A
// missing row is added without RefCount or text; an existing row is changed by kind, refused for a
// second console mount, or left as is. Returns 0, or -1 after a traced failure or a refusal.
int addMountReservation(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, int volumeId, int mountVolumeId, int flags,
                        const std::string& opType, SMSnapResourceDB& resources, DBtran* tran)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    const int jobId = set.getJobId();
    SMSnapResource_t row;
    if (resources.getInfoByJobIdAndMountVolumeId(jobId, mountVolumeId, row, tran) != 0) {
        // Any read error other than 100 fails; on 100 the row is taken as absent and a new one is
        // added.
        if (resources.getDBError() != 100) {
            return traceFailure(facade, resources, kAddTag, jobId,
                                "Failed to get SMSnapResource entries for SMVolumeId[%d] JobId [%d] with error [%d:%s]",
                                volumeId, jobId);
        }
        SMSnapResource_t added;
        added.JobId = jobId;
        added.SMVolumeId = volumeId;
        added.Flags = flags > 0 ? flags : 0;
        added.MountVolumeId = mountVolumeId;
        return addRow(facade, resources, added, tran);
    }
    if (jobId == ZQMMDBSnapInfo::kConsoleJobId) {
        if ((flags & kResLiveBrowse) == 0) {
            debug.DebugMM(1, 0, kAddTag, jobId, -1,
                          "A snap reservation is already present for Live Browse mount for SMVolumeId[%d] "
                          "SMMountVolumeId[%d] JobId [%d]. Cannot reserve snapshot for different mount. Hence "
                          "failing ...",
                          volumeId, mountVolumeId, jobId);
            return refuseSecondConsoleMount(facade, volumeId, mountVolumeId);
        }
        // Identical flags need no write; e.g. a stored 0x20 and a new live browse call of 0x20
        // return 0 at once.
        if (flags == row.Flags)
            return 0;
        row.Flags |= flags;
    } else if (flags == kResJobMount) {
        // A job mount adds a holder; a release with the job mount action takes it back.
        ++row.RefCount;
        row.Flags |= kResJobMount;
    } else {
        debug.DebugMM(3, 0, kAddTag, jobId, -1,
                      "SMSnapResource entry for SMVolumeId [%d] SMMountVolumeId [%d] JobId [%d] SnapOpType [%s] "
                      "already exists",
                      volumeId, mountVolumeId, jobId, opType.c_str());
        return 0;
    }
    if (resources.updateSnapResourceRow(row, tran) != 0) {
        return traceFailure(facade, resources, kAddTag, jobId,
                            "Failed to increment ref count for SMVolumeId[%d] SMMountVolumeId[%d] SMResourceId[%d] for "
                            "JobId[%d] with error [%d]: %s",
                            row.SMVolumeId, row.MountVolumeId, row.Id, row.JobId);
    }
    return 0;
}

// Releases one volume's reservation for the set. It returns -1 only when a row read or update
// fails (traced, with the facade's error set). A delete's own result goes out through rc while 0
// is returned, and deleteSnapResource traces it.
int releaseVolumeReservation(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const SMVolumeInfo& volume,
                             SMSnapResourceDB& resources, DBtran* tran, int& rc)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    const int jobId = set.getJobId();
    const int volumeId = volume.getSMVolumeId();
    const int mountVolumeId = volume.getMountVolumeId();
    const int actions = set.getSnapActionFlags();
    const int opType = set.getSnapOpType();
    // rc stays 0 on every path that performs no delete.
    rc = 0;
    // Either delete op type drops every row of the volume, whatever job holds it.
    if (opType == kOpTypeDeleteA || opType == kOpTypeDeleteB) {
        rc = resources.deleteSnapResourceByVol(volumeId, tran);
        return 0;
    }
    if (opType != kOpTypeMount)
        return 0;
    if (mountVolumeId >= 1) {
        SMSnapResource_t row;
        if (resources.getInfoByJobIdAndMountVolumeId(jobId, mountVolumeId, row, tran) != 0) {
            // A 100 means the job has no row for this mount volume; the code still goes on to the
            // delete by mount job below.
            if (resources.getDBError() != 100) {
                return traceFailure(facade, resources, kDeleteTag, jobId,
                                    "Failed to get SMSnapResource entries for SMMountVolumeId[%d] SMVolumeId[%d] JobId "
                                    "[%d] with error [%d:%s]",
                                    mountVolumeId, volumeId, jobId);
            }
        } else {
            // A held row is written back and kept; e.g. RefCount 2 under the job mount action
            // becomes 1 and is written. A count that reaches 0 falls through to the delete.
            if ((actions & kActionJobMount) != 0 && row.RefCount > 0)
                --row.RefCount;
            if (row.RefCount > 0) {
                if (resources.updateSnapResourceRow(row, tran) != 0) {
                    return traceFailure(facade, resources, kDeleteTag, jobId,
                                        "Failed to increment ref count for SMVolumeId[%d] SMMountVolumeId[%d] "
                                        "SMResourceId[%d] for JobId[%d] with error [%d]: %s",
                                        row.SMVolumeId, row.MountVolumeId, row.Id, row.JobId);
                }
                return 0;
            }
        }
        // A mount-level reservation goes with its mount job.
        rc = resources.deleteSnapResourceByJobMountVol(set.getMountJobId(), mountVolumeId, tran);
        return 0;
    }
    // A whole volume: op source 3 drops all rows of the volume, a console source drops only this
    // job's rows, and any other source goes by reference count.
    if (set.getOpSource() == kOpSourceAll) {
        rc = resources.deleteSnapResourceByVol(volumeId, tran);
        return 0;
    }
    if (set.getOpSource() == kOpSourceConsole) {
        rc = resources.deleteSnapResourceByJobVol(jobId, volumeId, tran);
        return 0;
    }
    MMTableList<SMSnapResource_t> rows;
    if (resources.getListBySMVolumeIdJobId(volumeId, jobId, rows.list, rows.count, tran) != 0) {
        return traceFailure(facade, resources, kDeleteTag, jobId,
                            "Failed to get SMSnapResource entries for SMVolumeId[%d] JobId [%d] with error [%d:%s]",
                            volumeId, jobId);
    }
    // Having nothing to release is not a failure.
    if (rows.count == 0) {
        debug.DebugMM(3, 0, kDeleteTag, jobId, -1, "No Reservation found for SMVolumeId[%d] JobId [%d]. Skipping...",
                      volumeId, jobId);
        return 0;
    }
    SMSnapResource_t& row = rows.list[0];
    bool write = false;
    // Only a held count is changed: RefCount 1 becomes 0, loses the browse bit and is written; a
    // count already 0 writes nothing.
    if (actions & kActionBrowse) {
        // A browse reservation stays, without its kind once no one holds it.
        if (row.RefCount > 0) {
            if (--row.RefCount == 0)
                row.Flags &= ~kResBrowse;
            write = true;
        }
    } else {
        // E.g. RefCount 1 under the job mount action becomes 0, and the job's rows for the volume
        // are deleted. A count left above 0 is written back instead.
        if ((actions & kActionJobMount) != 0 && row.RefCount > 0)
            --row.RefCount;
        if (row.RefCount == 0)
            rc = resources.deleteSnapResourceByJobVol(jobId, volumeId, tran);
        else
            write = true;
    }
    if (write && resources.updateSnapResourceRow(row, tran) != 0) {
        return traceFailure(
            facade, resources, kDeleteTag, jobId,
            "Failed to decrement ref count for SMVolumeId[%d] SMResourceId[%d] for JobId[%d] with error "
            "[%d]: %s",
            row.SMVolumeId, row.Id, row.JobId);
    }
    return 0;
}

} // namespace

// Reserves each volume of the set not yet marked reserved, for the set's job, inside the caller's
// started transaction. The kind flags, the stored text and the op type text are worked out once
// and used for every volume. The first failing volume stops the loop, with earlier writes left in
// tran. A failure marks the set with 60275 and returns the facade's code; success returns 0.
int ZQMMDBSnapInfo::addSnapResource(SMVolSnapInfo* set, DBtran* tran)
{
    if (set == nullptr)
        return zqNullArgument(*this, "set");
    const int jobId = set->getJobId();
    // Every failure after the null check goes through here, so the set's status and the returned
    // code always agree.
    auto failed = [&]() {
        setStatusAndError(set, kStatusAddFailed);
        return m_errorCode;
    };
    if (tran == nullptr || !tran->isStarted()) {
        refuseNoTransaction(*this, kAddTag, jobId);
        return failed();
    }
    bool guiMount = false;
    // A single GUI mount entry anywhere in the metadata is enough.
    for (const SMMetaDataInfo& entry : set->metaData())
        guiMount = guiMount || entry.getMetaDataType() == kMdtGuiMount;
    const int flags = reservationFlags(*set, guiMount);
    const std::string text = storedText(*set);
    std::string opType;
    set->getSnapOpTypeStr(opType);

    SMSnapResourceDB resources(*m_pDebug);
    for (const SMVolumeInfo& volume : set->volumes()) {
        if (volume.getIsReserved())
            continue;
        const int volumeId = volume.getSMVolumeId();
        const int mountVolumeId = volume.getMountVolumeId();
        // Without a mount volume the row is per volume; with one it is per job and mount volume.
        if (mountVolumeId == 0) {
            if (addVolumeReservation(*this, *set, volumeId, flags, text, opType, resources, tran) != 0)
                return failed();
        } else if (addMountReservation(*this, *set, volumeId, mountVolumeId, flags, opType, resources, tran) != 0) {
            return failed();
        }
    }
    return 0;
}

// Releases each volume's reservation for the set. Failures are counted: a volume with its own
// error, or a failed delete, is counted and the loop goes on. A failed row read or update stops
// the loop. Any failure marks the set with 60276 and returns the facade's code; otherwise the call
// returns 0.
int ZQMMDBSnapInfo::deleteSnapResource(SMVolSnapInfo* set, DBtran* tran)
{
    if (set == nullptr)
        return zqNullArgument(*this, "set");
    // A set without volumes holds no reservation to release: nothing is
    // written, so no transaction is needed, and the call succeeds without
    // touching the error state.
    if (set->volumes().empty())
        return 0;
    const int jobId = set->getJobId();
    int failures = 0;
    if (tran == nullptr || !tran->isStarted()) {
        refuseNoTransaction(*this, kDeleteTag, jobId);
        // Without a transaction no volume is touched; each one counts as failed, though only a
        // count above zero matters.
        failures = set->numOfVolume();
    } else {
        SMSnapResourceDB resources(*m_pDebug);
        for (const SMVolumeInfo& volume : set->volumes()) {
            const int volumeId = volume.getSMVolumeId();
            // A volume that carries its own error code is not released, and that error is passed
            // to the facade.
            if (volume.getErrorCode() >= 1) {
                m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                                  "SMVolumeId [%d]: Resource cannot be released. Error [%d]: %s", volumeId,
                                  volume.getErrorCode(), volume.getErrorString().c_str());
                zqsnap::leaveRefusal(*this, volume.getErrorCode(), volume.getErrorString().c_str());
                ++failures;
                continue;
            }
            int rc = 0;
            if (releaseVolumeReservation(*this, *set, volume, resources, tran, rc) != 0) {
                ++failures;
                // A -1 already set and traced the facade's error.
                break;
            }
            // rc holds a delete's result: its table error is copied into the facade and traced,
            // and the loop goes on.
            if (rc != 0) {
                zqPassError(*this, resources);
                m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                                  "Failed to delete record from SMSnapResource table for SMVolumeId[%d] with error "
                                  "[%d]: %s",
                                  volumeId, m_errorCode, m_errorString);
                ++failures;
            }
        }
    }
    if (failures > 0) {
        setStatusAndError(set, kStatusDeleteFailed);
        return m_errorCode;
    }
    return 0;
}

// ---------------------------------------------------------------- extension

int ZQMMDBSnapInfo::extendSnapVolumeMount(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::extendSnapVolumeMount";
    const int jobId = set.getJobId();
    SMVolumeDB volumes(*m_pDebug);
    // A refusal marks the set with 60347. The update loop below instead returns -1 with only the
    // facade's error set.
    auto refused = [&]() {
        setStatusAndError(&set, kStatusExtendFailed);
        return -1;
    };
    // A volume that is not mounted: 60347 with a text naming it.
    auto notMounted = [&](int volumeId, int mountVolumeId, int status) {
        char detail[160] = {};
        std::snprintf(detail, sizeof detail, "volume [%d] (mount volume [%d]) is not mounted: mount status [%d]",
                      volumeId, mountVolumeId, status);
        zqSetCode(*this, kStatusExtendFailed, false, detail);
        return refused();
    };
    // Every volume must be mounted before any reservation changes.
    for (const SMVolumeInfo& volume : set.volumes()) {
        const int volumeId = volume.getSMVolumeId();
        const int mountVolumeId = volume.getMountVolumeId();
        // A whole volume is checked on its SMVolume row, and a mounted one on its SMMountVolume
        // row; each must hold kMountedStatus.
        if (mountVolumeId == 0) {
            auto row = std::make_unique<SMVolume_t>();
            if (volumes.getInfo(volumeId, *row, tran) != 0) {
                zqPassError(*this, volumes);
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1, "Failed to get details of SMVolumeId [%d] with error [%d]: %s",
                                  volumeId, m_errorCode, m_errorString);
                return refused();
            }
            if (row->MountStatus != kMountedStatus) {
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Error : Volume [%d] is not mounted, MountStatus [%d]. Can not extend Snap "
                                  "Reservation.",
                                  volumeId, row->MountStatus);
                return notMounted(volumeId, 0, row->MountStatus);
            }
        } else {
            auto row = std::make_unique<SMMountVolume_t>();
            if (volumes.getMountVolumeInfo(mountVolumeId, *row, tran) != 0) {
                zqPassError(*this, volumes);
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Failed to get details of MountVolumeId [%d] with error [%d]: %s", mountVolumeId,
                                  m_errorCode, m_errorString);
                return refused();
            }
            if (row->MountStatus != kMountedStatus) {
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Error : Volume [%d], MountVolumeId[%d] is not mounted, MountStatus [%d]. Can not "
                                  "extend Snap Reservation.",
                                  volumeId, mountVolumeId, row->MountStatus);
                return notMounted(volumeId, mountVolumeId, row->MountStatus);
            }
        }
    }

    // The amount: a type-100 entry's number, else the first engine's interval.
    const int interval = set.snapEngines().empty() ? 0 : set.snapEngines().front().getMountStatusUpdateExpiryInterval();
    int amount = 0;
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (entry.getMetaDataType() == kMdtExtension) {
            amount = readLeadingNumber(entry.getMetaData());
            break;
        }
    }
    // E.g. an entry "30 min" reads 30. A missing entry, or a text without leading digits, reads 0,
    // so the engine's interval is used instead.
    if (amount == 0)
        amount = interval;
    // A period of 0 starts from the interval plus the amount, and any other period grows by the
    // amount. E.g. interval 60, amount 30: 0 becomes 90 and 120 becomes 150.
    auto extend = [&](SMSnapResource_t& row) {
        row.ExpiryPeriod = clampToInt(row.ExpiryPeriod == 0 ? static_cast<long long>(interval) + amount
                                                            : static_cast<long long>(row.ExpiryPeriod) + amount);
    };

    SMSnapResourceDB resources(*m_pDebug);
    for (const SMVolumeInfo& volume : set.volumes()) {
        const int volumeId = volume.getSMVolumeId();
        const int mountVolumeId = volume.getMountVolumeId();
        // For a whole volume only the job's first row is extended, and a volume with no row is
        // skipped.
        if (mountVolumeId == 0) {
            MMTableList<SMSnapResource_t> rows;
            if (resources.getListBySMVolumeIdJobId(volumeId, jobId, rows.list, rows.count, tran) != 0) {
                zqPassError(*this, resources);
                m_pDebug->DebugMM(
                    1, 0, kTag, jobId, -1,
                    "Failed to get SMSnapResource entries for SMVolumeId[%d] JobId [%d] with error [%d:%s]", volumeId,
                    jobId, m_errorCode, m_errorString);
                return -1;
            }
            if (rows.count == 0)
                continue;
            SMSnapResource_t& row = rows.list[0];
            extend(row);
            if (resources.updateSnapResourceRow(row, tran) != 0) {
                zqPassError(*this, resources);
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Failed to update snap reservation period[%d] for SMVolumeId[%d] SMResourceId[%d] "
                                  "for JobId[%d] with error [%d]: %s",
                                  amount, row.SMVolumeId, row.Id, row.JobId, m_errorCode, m_errorString);
                return -1;
            }
            continue;
        }
        SMSnapResource_t row;
        // For a mount volume a missing row counts as a failure, unlike the whole-volume case
        // above.
        if (resources.getInfoByJobIdAndMountVolumeId(jobId, mountVolumeId, row, tran) != 0) {
            zqPassError(*this, resources);
            m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                              "Failed to get SMSnapResource entry for SMVolumeId[%d], MountVolumeId[%d], JobId [%d] "
                              "with error [%d:%s]",
                              volumeId, mountVolumeId, jobId, m_errorCode, m_errorString);
            return -1;
        }
        extend(row);
        if (resources.updateSnapResourceRow(row, tran) != 0) {
            zqPassError(*this, resources);
            m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                              "Failed to update snap reservation period[%d] for SMVolumeId[%d], MountVolumeId[%d] "
                              "SMResourceId[%d] for JobId[%d] with error [%d]: %s",
                              amount, row.SMVolumeId, row.MountVolumeId, row.Id, row.JobId, m_errorCode, m_errorString);
            return -1;
        }
    }
    return 0;
}
