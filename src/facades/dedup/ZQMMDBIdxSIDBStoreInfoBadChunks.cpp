// Bad chunks of deduplicated copies: reported lists handed to the database
// in documents of at most 1000 chunks (one unit of its own each) with the jobs
// whose data lies in them marked bad on their copies, the recorded bad
// chunks of a store, and the archive files marked for recopy on a copy.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"
#include "Db/Proc/MMProcessBadChunkInfoList.h"
#include "Db/Tbl/MMConfigs.h"
#include "facades/ZqFacadeSupport.h"
#include "services/ArMgrDBInterface.h"
#include "services/ZQClient.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"

#include <cstdio>
#include <new>

namespace {

// Turns a reported list of bad chunks into XML documents of at most 1000 chunk elements each. Each
// document goes to the MMProcessBadChunkInfoList procedure inside its own unit, and the jobs in
// the returned rows can be marked bad on their copies. The file also reads the recorded bad chunks
// of a store and the archive files a copy must recopy into arrays that the free methods release.
// createBadChunkInfoList reads the mark-jobs setting and the reporting client once into a
// BadChunkCall, which sendBadChunkDocument then uses for every document. The recopy read also
// reports, through mountPathFlags, whether copyHasUsableMountPath finds a usable mount path for
// the copy.
constexpr std::uint32_t kChunksPerDocument = 1000;
// A longer document is traced as its first 1024 bytes followed by "..." and its full size in
// bytes.
constexpr std::size_t kLoggedDocument = 1024; // bytes of a document its trace line shows
// This bit is tested in the store's ExtendedFlags before the store's bad chunks are read. When it
// is set, the read writes an error line and then goes on.
constexpr std::int64_t kStoreBadChunkReviewPending = 16;
// This bit is set in resp.mountPathFlags when copyHasUsableMountPath reports the copy usable.
constexpr std::uint32_t kMountPathUsable = 0x1;
// This value is given to the recopy response's readState when the mount path query fails.
constexpr int kReadStateFailed = 2;

// The element of one chunk. 256 bytes hold the longest element (every value
// at its widest).
void appendChunk(std::string& document, const MMBadChunkInfo& c)
{
    char element[256];
    std::snprintf(element, sizeof element,
                  "<h chunk=\"%lld\" chunkCCId=\"%d\" mpId=\"%d\" StoreId=\"%d\" volId=\"%d\" afId=\"%d\" "
                  "copyId=\"%d\" flags=\"%d\" />",
                  static_cast<long long>(c.chunkId), c.chunkCCId, c.mountPathId, c.SIDBStoreId, c.volumeId,
                  c.archFileId, c.copyId, c.flags);
    document += element;
}

} // namespace

// What the documents of one createBadChunkInfoList share.
struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::BadChunkCall {
    // One archive manager serves every document of the call, so zqPassError can copy the error it
    // holds after a failed mark.
    ArMgrDBInterface archiveManager;
    // This comes from the MMS2_CONFIG_STRING_MARK_JOBS_BAD setting. When it is false,
    // sendBadChunkDocument stops after the first fetch and marks nothing.
    bool markJobsBad = false;
    int jobId = 0;
    // Stays 0 when no client name is given, when the client is not found, or when its id does not
    // fit in an int.
    int clientId = 0;
};

// Closes the document and runs it through MMProcessBadChunkInfoList in one unit, then commits.
// Returns 0 after the commit, and -1 with the error code set on any failure. The document must
// arrive open, starting with "<r>". The closing tag is appended in place, which is why the caller
// resets the document after each send.
int ZQMMDBIdxSIDBStoreInfo::sendBadChunkDocument(BadChunkCall& call, std::string& document)
{
    document += "</r>";
    // Each document is a unit of its own (inside a transaction open on the
    // thread, a savepoint): a failure undoes this document's work only, the
    // documents before it stay. A failure rolls it back as it goes.
    ZqUnit unit(nullptr);
    int rc = unit.start();
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_TRAN_NOT_STARTED, true, unit.errorText(rc));
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1, "Unable to start transaction Err[%d]", rc);
        return -1;
    }
    if (document.size() <= kLoggedDocument)
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, call.jobId, -1, "XML BadChunk Marker[%s]", document.c_str());
    else
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, call.jobId, -1, "XML BadChunk Marker[%.*s...] (%zu bytes)",
                        static_cast<int>(kLoggedDocument), document.c_str(), document.size());

    MMProcessBadChunkInfoList st(unit.get());
    st.setValues(document.c_str(), call.jobId, call.clientId);
    int rows = 0;
    // The loop ends when a fetch returns non-zero. A continue jumps to the rc == 0 test, which
    // still holds after a skipped row, so fetching goes on. When marking is off, the loop leaves
    // after the first fetch and the cursor is closed without reading further rows.
    do {
        rc = getNextRow(&st, &rows, -1, 0);
        if (rc != 0 || !call.markJobsBad)
            break;
        const MMProcessBadChunkInfoList_t& row = *st.getDataPtr();
        // Rows without a job, a deployment or a copy name nothing to mark.
        if (row.jobId < 1 || row.copyId < 1 || row.kelVaneId < 1)
            continue;
        // A failed mark returns -1 with the unit uncommitted. This document's chunks are then
        // undone, along with any jobs already marked from it.
        const int marked = call.archiveManager.markJobBadOnCopy(row.jobId, row.kelVaneId, row.copyId, unit.get(), 0);
        if (marked != 0) {
            m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "Unable to mark job bad for input provided jobId[%d], ccId[%d], copy[%d] due to Error[%d]",
                            row.jobId, row.kelVaneId, row.copyId, call.archiveManager.getErrorCode());
            zqPassError(*this, call.archiveManager);
            st.closeCursor();
            return -1;
        }
    } while (rc == 0);
    st.closeCursor();
    // MM_DB_NO_ROW is the normal end of the rows. A break with rc 0 (marking off) also goes on to
    // the commit.
    if (rc != 0 && rc != MM_DB_NO_ROW) {
        zqFetchFailed(*this, st, rc);
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "Failed to process the bad chunk list due to error [%d], string %s", rc, st.getErrorStr(rc));
        return -1;
    }
    rc = unit.commit();
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_COMMIT, true, unit.errorText(rc));
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1, "Unable to commit transaction Err[%d]", rc);
        return -1;
    }
    return 0;
}

// Returns 0 when every document committed. Otherwise it returns -1 or the fetch failure code, with
// the error set. Documents committed before a failing one stay in the database. resp is never
// written.
int ZQMMDBIdxSIDBStoreInfo::createBadChunkInfoList(const MMCreateBadChunkInfoReq& req, MMCreateBadChunkInfoResp& resp,
                                                   const char* clientName)
{
    (void)resp;
    // A request that announces entries must carry them: refused before
    // anything is read, sent or written.
    if (req.numEntries > 0 && req.entries == nullptr) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "the request announces %u bad chunks and carries none", req.numEntries);
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, req.jobId, -1, "Bad chunk list of job [%d] refused: %s", req.jobId,
                        detail);
        return -1;
    }
    BadChunkCall call;
    MMConfigs config(nullptr);
    // The lock is held until the method returns, so calls that share badChunksCS send their
    // documents one call after another.
    ZqCriticalSectionLock lock(&badChunksCS);

    // A setting or client that is not there is no marking and no client; one
    // that cannot be read fails the call before any document is sent, rather
    // than record the chunks without marking their jobs or without their
    // reporter.
    int rc = config.setWhere("name = '%s'", "MMS2_CONFIG_STRING_MARK_JOBS_BAD");
    // If setWhere fails, the read is skipped and the non-zero rc is handled below as a failed
    // read.
    if (rc == 0)
        rc = getOneRow(&config, false, -1, 0);
    if (rc == 0) {
        // Any value above 0 turns marking on; 0 or a negative value leaves it off.
        call.markJobsBad = config.getDataPtr()->value > 0;
    } else if (rc != MM_DB_NO_ROW) {
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, req.jobId, -1,
                        "Unable to read the setting MMS2_CONFIG_STRING_MARK_JOBS_BAD Err[%d, %s]", rc,
                        config.getErrorStr(rc));
        return zqFetchFailed(*this, config, rc);
    }
    call.jobId = req.jobId;
    if (clientName != nullptr) {
        ZQClient client(clientName, true, 0);
        unsigned long long id = 0;
        rc = client.getClientId(id, nullptr);
        // A client that is found but has an id above 0x7fffffff takes neither branch. The call
        // then goes on with clientId 0, as for a client that is not found.
        if (rc == 0 && id <= 0x7fffffffULL) {
            call.clientId = static_cast<int>(id);
        } else if (rc != 0 && rc != ZQ_CLIENT_ERR_NOT_FOUND) {
            m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, req.jobId, -1, "Unable to read the reporting client Err[%d, %s]",
                            rc, client.getLastErrorText());
            zqSetCode(*this, MM_ERR_DATABASE, true, client.getLastErrorText());
            return -1;
        }
    }

    std::string document = "<r>";
    std::uint32_t inDocument = 0;
    // Example: 2500 entries are sent as documents of 1000, 1000 and 500 chunks, and 2000 entries
    // as two documents with nothing left over. A failed send ends the call, so later entries are
    // never sent.
    for (std::uint32_t i = 0; i < req.numEntries; ++i) {
        appendChunk(document, req.entries[i]);
        if (++inDocument == kChunksPerDocument) {
            if (sendBadChunkDocument(call, document) != 0)
                return -1;
            document = "<r>";
            inDocument = 0;
        }
    }
    // Nothing is pending after 0 entries or an exact multiple of 1000, so no empty "<r></r>"
    // document is sent. With 0 entries the call has still read the setting and the client.
    if (inDocument == 0)
        return 0;
    return sendBadChunkDocument(call, document);
}

// Reads the store's bad chunks, selected by maxRecords, timeStamp and chunkId, through MMMiscDB.
// They are handed to resp.entries as a new array that the caller releases with
// freeGetBadChunkInfoList.
int ZQMMDBIdxSIDBStoreInfo::getBadChunkInfoListForStore(const MMGetBadChunkInfoV2Req& req, MMGetBadChunkInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getBadChunkInfoListForStore";
    IDXSIDBStoreDB stores(m_debug);
    IdxSIDBStore_t store;
    // A store that cannot be read fails the call before the chunk list is read.
    if (stores.getInfo(req.SIDBStoreId, store, nullptr) != 0)
        return zqTableFailed(*this, m_debug, stores, kTag,
                             ":%s:%d: Failed to get store info for SIDBStoreId[%d] error[%d, %s]", ZQ_FILE, __LINE__,
                             req.SIDBStoreId);
    if ((store.ExtendedFlags & kStoreBadChunkReviewPending) != 0)
        m_debug.Error(kTag,
                      ":%s:%d: SIDBStoreId[%d] is marked for pending bad chunk review. Will not process bad chunks in "
                      "review pending state.",
                      ZQ_FILE, __LINE__, req.SIDBStoreId);

    MMMiscDB misc(m_debug);
    MMTableList<MMBadChunk_t> chunks;
    if (misc.getBadChunkInfoListForStore(req.SIDBStoreId, req.maxRecords, req.timeStamp, req.chunkId, chunks.list,
                                         chunks.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, misc, kTag,
                             ":%s:%d: Failed to retrive BadChunk info list for SIDBStoreId[%d] maxRecs[%d] "
                             "timeStamp[%d] chunkId[%llu] error[%d, %s]",
                             ZQ_FILE, __LINE__, req.SIDBStoreId, req.maxRecords, req.timeStamp,
                             static_cast<unsigned long long>(req.chunkId));
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                    "Retreived [%d] number of BadChunk List for SIDBStoreId[%d] maxRecs[%d] timeStamp[%d] "
                    "chunkId[%llu]",
                    chunks.count, req.SIDBStoreId, req.maxRecords, req.timeStamp,
                    static_cast<unsigned long long>(req.chunkId));
    // With no rows, 0 is returned and the response keeps what it held.
    if (chunks.count < 1 || chunks.list == nullptr)
        return 0;
    MMBadChunkInfo* entries = new (std::nothrow) MMBadChunkInfo[chunks.count];
    if (entries == nullptr)
        return zqNoMemory(*this, m_debug);
    // Row i becomes entries[i], so the order the query returned is kept.
    for (int i = 0; i < chunks.count; ++i) {
        const MMBadChunk_t& row = chunks.list[i];
        MMBadChunkInfo& e = entries[i];
        e.chunkId = row.chunkId;
        e.chunkCCId = row.chunkCCId;
        e.SIDBStoreId = row.SIDBStoreId;
        e.mountPathId = row.mountPathId;
        e.volumeId = row.volumeId;
        e.reportTime = row.reportTime;
        e.flags = row.flags;
    }
    delete[] resp.entries; // an array of an earlier call that was not released
    resp.entries = entries;
    resp.numEntries = chunks.count;
    return 0;
}

// Puts the copy's archive files to recopy into resp when there are any, then reports whether the
// copy has a usable mount path. A database failure in that second step returns -1 with readState
// set, after the file list is already in resp.
int ZQMMDBIdxSIDBStoreInfo::getAFsToRecopyForCopy(const MMGetArchFilesToRecopyReq& req,
                                                  MMGetArchFilesToRecopyResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getAFsToRecopyForCopy";
    m_debug.Debug(kTag, "Received request for copyId[%d]", req.copyId);
    MMMiscDB misc(m_debug);
    MMTableList<ArchFileToRecopy_t> files;
    if (misc.getAFsToRecopyForCopy(req.copyId, files.list, files.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, misc, kTag,
                             ":%s:%d: Failed to retrive AFsToRecopy info list for copyId[%d] error[%d, %s]", ZQ_FILE,
                             __LINE__, req.copyId);
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, "Retreived [%d] number of AFsToRecopy List for Copy[%d]",
                    files.count, req.copyId);
    if (files.count >= 1 && files.list != nullptr) {
        MMAFToRecopy* entries = new (std::nothrow) MMAFToRecopy[files.count];
        if (entries == nullptr)
            return zqNoMemory(*this, m_debug);
        for (int i = 0; i < files.count; ++i) {
            const ArchFileToRecopy_t& row = files.list[i];
            entries[i].archFileId = row.archFileId;
            entries[i].copyId = row.copyId;
            entries[i].jobId = row.jobId;
            entries[i].appId = row.appId;
            entries[i].kelVaneId = row.kelVaneId;
            entries[i].recopyState = row.recopyState;
        }
        delete[] resp.entries; // an array of an earlier call that was not released
        resp.entries = entries;
        resp.numEntries = files.count;
    }
    // Cleared first, so a copy without a usable mount path leaves the bit off.
    resp.mountPathFlags = 0;
    bool usable = false;
    std::string dbError;
    if (copyHasUsableMountPath(req.copyId, usable, dbError) != 0) {
        m_debug.Error(kTag, "Encountered a DB error copyId [%d]: %s", req.copyId, dbError.c_str());
        zqSetCode(*this, MM_ERR_DATABASE, true, dbError.c_str());
        resp.readState = kReadStateFailed;
        return -1;
    }
    if (usable)
        resp.mountPathFlags |= kMountPathUsable;
    return 0;
}

// A copy is usable when any of its mount path rows has o_Status and o_reserveParam both 0, or when
// the query returns no rows at all. Rows that all fail the test give false. Example: rows (0, 1)
// then (0, 0) give true at the second row. Returns 0 or the failing fetch code, with the error
// text in dbError.
int ZQMMDBIdxSIDBStoreInfo::copyHasUsableMountPath(int copyId, bool& usable, std::string& dbError)
{
    usable = false;
    MMGetListOfMountPathStatusForCopy paths(nullptr);
    paths.setValues(copyId, 1);
    int rows = 0;
    int rc = 0;
    while ((rc = getNextRow(&paths, &rows, -1, 0)) == 0) {
        const MMGetListOfMountPathStatusForCopy_t& row = *paths.getDataPtr();
        if (row.o_Status == 0 && row.o_reserveParam == 0) {
            usable = true;
            // The first usable row settles the answer, so the cursor is closed without reading the
            // rest.
            paths.closeCursor();
            return 0;
        }
    }
    if (rc != MM_DB_NO_ROW) {
        dbError = paths.getErrorStr(rc);
        return rc;
    }
    // rows counts what getNextRow fetched. A count of 0 means the copy has no mount path rows, and
    // that counts as usable.
    usable = rows == 0;
    return 0;
}

// Removes the copy's recopy records through MMMiscDB by copyId and markTime. resp is not written.
int ZQMMDBIdxSIDBStoreInfo::clearAFsToRecopyInfoForCopy(const MMClearArchFilesToRecopyReq& req,
                                                        MMClearArchFilesToRecopyResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::clearAFsToRecopyInfoForCopy";
    (void)resp;
    MMMiscDB misc(m_debug);
    if (misc.clearAFsToRecopyInfoForCopy(req.copyId, req.markTime, nullptr) != 0)
        return zqTableFailed(*this, m_debug, misc, kTag,
                             ":%s:%d: Failed to clear AFsToRecopy info list for copyId[%d] markTime[%d] error[%d, %s]",
                             ZQ_FILE, __LINE__, req.copyId, req.markTime);
    return 0;
}

// Releases the entries array with its count, then the status header. The result is what
// zqSidbReleaseStatus returns.
int ZQMMDBIdxSIDBStoreInfo::freeGetBadChunkInfoList(MMGetBadChunkInfoResp& resp)
{
    zqReleaseArray(resp.entries, resp.numEntries);
    return zqSidbReleaseStatus(*this, resp.hdr);
}

// Releases the recopy array and its status header in the same way.
int ZQMMDBIdxSIDBStoreInfo::freeGetAFsToRecopyList(MMGetArchFilesToRecopyResp& resp)
{
    zqReleaseArray(resp.entries, resp.numEntries);
    return zqSidbReleaseStatus(*this, resp.hdr);
}
