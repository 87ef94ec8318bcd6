// Partitions added to a deduplication store: one partition request per
// attempt while the store has fewer partitions than the configured maximum.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMS2ConfigureSIDBStoreAndSubStoreInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"
#include "xml/DDBMessages.h"

#include <cstdio>
#include <list>
#include <string>

namespace {

const char kExpandTag[] = "ZQMMDBIdxSIDBStoreInfo::checkAndExpandDDBStoreConfiguration";
const char kMaxSubStoresKey[] = "MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG";
constexpr int kDefaultMaxSubStores = 6;
// Sent in the request's option field.
constexpr long long kRequestOption = 16;

// The partition request: the store (its id unless omitStore), one media agent
// with one sub-store on the host's path. 0 with its text, or the result of
// the step that failed.
int partitionRequest(int storeId, int operand, int hostId, const char* ddbPath, bool omitStore, std::string& text)
{
    using namespace EVGui;
    using Req = ParallelDedupConfigReq;
    // The local deployment value fills the deployment field of the request, the configuration and
    // the store.
    const long long local = MM_SIDB_LOCAL_DEPLOYMENT;

    IdxAccessPath path;
    path.setint64(3, 3, hostId, IdxAccessPath::kClassNumber, IdxAccessPath::kHostField);
    // A null ddbPath is sent as an empty path.
    path.setstring(5, 8, ddbPath != nullptr ? ddbPath : "", IdxAccessPath::kClassNumber, IdxAccessPath::kPathField);
    SubStoreInfo subStore;
    subStore.setobject(2, 2, path, SubStoreInfo::kClassNumber, SubStoreInfo::kAccessPathField);
    IdName host;
    host.setint64(1, 1, hostId, IdName::kClassNumber, IdName::kIdField);
    SIDBMAInfo agent;
    agent.setobject(1, 1, host, SIDBMAInfo::kClassNumber, SIDBMAInfo::kMediaAgentField);
    // The media agent lists exactly this one sub-store, so one request asks for one partition on
    // hostId.
    agent.setlistobject(3, 6, {&subStore}, SIDBMAInfo::kClassNumber, SIDBMAInfo::kSubStoresField);
    ParallelDedupConfig config;
    config.setint64(1, 1, local, ParallelDedupConfig::kClassNumber, kKelVaneField);
    config.setlistobject(2, 2, {&agent}, ParallelDedupConfig::kClassNumber, ParallelDedupConfig::kMediaAgentsField);
    EVGui::IdxSIDBStore store;
    // With omitStore the store object still carries the deployment field, only without the id.
    if (!omitStore)
        store.setint64(1, 1, storeId, EVGui::IdxSIDBStore::kClassNumber, EVGui::IdxSIDBStore::kStoreField);
    store.setint64(4, 10, local, EVGui::IdxSIDBStore::kClassNumber, kKelVaneField);

    Req root;
    root.setint64(2, 2, local, Req::kClassNumber, kKelVaneField);
    root.setint64(5, 5, kRequestOption, Req::kClassNumber, Req::kOptionField);
    root.setint64(3, 3, operand, Req::kClassNumber, Req::kOperationField);
    root.setobject(8, 8, store, Req::kClassNumber, Req::kStoreField);
    root.setobject(9, 9, config, Req::kClassNumber, Req::kConfigField);
    // Returns 0 with the text in text, or the serializer's nonzero result, which the caller
    // reports as a library fault.
    return root.serialize(text, false);
}

} // namespace

// Adds partitions to the store's local deployment, one request per attempt. Each attempt reads the
// store's sub-store count again, so a partition added by an earlier attempt counts toward the
// maximum. The tran argument is not used.
int ZQMMDBIdxSIDBStoreInfo::checkAndExpandDDBStoreConfiguration(int storeId, int operand, int hostId,
                                                                const char* ddbPath, DBtran* tran, int attempts,
                                                                bool omitStore)
{
    (void)tran; // every read and the request run on their own
    // The maximum as configured; 6 when it is not there or cannot be read.
    // Only a read that failed is a failure: it stays in the error holder
    // while the call goes on with 6. A setting that is not there writes its
    // line and leaves the holder as it was.
    int maxSubStores = kDefaultMaxSubStores;
    {
        MMConfigsDB configs(m_debug);
        int configured = 0;
        // A value read here is used as it is, with no range check. A setting of 0 or below makes
        // every attempt skip.
        if (configs.getConfigParamValue(kMaxSubStoresKey, configured, nullptr) == 0) {
            maxSubStores = configured;
        } else {
            // MM_DB_NO_ROW means the setting is absent. That case is logged but leaves the error
            // holder untouched.
            if (configs.getDBError() != MM_DB_NO_ROW)
                zqPassError(*this, configs);
            m_debug.Error(kExpandTag,
                          "Failed to get config[MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG] error[%d, %s] "
                          "dbErr[%d]",
                          configs.getErrorCode(), configs.m_errorString, configs.getDBError());
        }
    }

    IDXSIDBSubStoreDB subStores(m_debug);
    // The loop runs at least once and stops only through the check at its end or an error return.
    // With attempts 3 it runs attempts 1, 2 and 3; with attempts 0 or 1 it runs once.
    for (int attempt = 1;; ++attempt) {
        int count = 0;
        {
            MMTableList<IdxSIDBSubStore_t> list;
            // Only sub-stores of the local deployment are counted.
            if (subStores.getListBySIDBStoreId(storeId, MM_SIDB_LOCAL_DEPLOYMENT, list.list, list.count, nullptr) !=
                0) {
                zqPassError(*this, subStores);
                m_debug.Error(kExpandTag, "Failed to get substoreList for storeId[%d] error[%d, %s] dbErr[%d]", storeId,
                              m_errorCode, m_errorString, subStores.getDBError());
                return -1;
            }
            count = list.count;
        }

        // For example, with a maximum of 6, a count of 5 sends a request and a count of 6 skips. A
        // store with no sub-stores at all is never expanded.
        if (count > 0 && count < maxSubStores) {
            // The message library is initialized on every attempt that sends a request, before the
            // request is built.
            int rc = CNMessageBase::Initialize();
            if (rc != 0) {
                m_debug.Error(kExpandTag, "Error [%d] return form CNMessageBase::Initialize.", rc);
                return zqSidbMessageLibraryFailed(*this, rc);
            }
            std::string request;
            rc = partitionRequest(storeId, operand, hostId, ddbPath, omitStore, request);
            if (rc != 0) {
                m_debug.Error(kExpandTag,
                              "Error [%d] returned from serialization of ParallelDedupConfigReq of SIDBStoreId[%d].",
                              rc, storeId);
                char what[128];
                std::snprintf(what, sizeof what, "the partition request of store [%d] could not be written", storeId);
                return zqSidbLibraryFault(*this, what);
            }
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, "Expand DDB Request MaxPartitionConfig[%d] [%s]",
                            maxSubStores, request.c_str());
            // The request travels as a bound value, never as SQL text.
            MMS2ConfigureSIDBStoreAndSubStoreInfo st(nullptr);
            // The serialized request is bound as the procedure's input, with 0 as its second
            // value.
            st.setValues(request.c_str(), 0);
            // Every row is read. The first row with a nonzero o_errorCode ends the call with that
            // code.
            for (;;) {
                rc = getNextRow(&st, nullptr, -1, 0);
                if (rc != 0)
                    break;
                const MMS2ConfigureSIDBStoreAndSubStoreInfo_t& row = *st.getDataPtr();
                if (row.o_errorCode != 0) {
                    m_debug.Error(kExpandTag, "Error [%d, %s] occurred while executing ConfigSIDBStoreAndSubStoreInfo",
                                  row.o_errorCode, row.o_errorStr);
                    m_errorCode = row.o_errorCode;
                    zqstrcpy(m_errorString, row.o_errorStr);
                    // When the procedure gave no text, the code's catalogue text is used instead.
                    if (m_errorString[0] == '\0')
                        zqCatalogueText(*this, m_errorCode);
                    st.closeCursor();
                    return -1;
                }
            }
            st.closeCursor();
            // The fetch loop ends only on a nonzero code, and MM_DB_NO_ROW is its normal end. Any
            // other code is a fetch failure.
            if (rc != MM_DB_NO_ROW) {
                zqFetchFailed(*this, st, rc);
                m_debug.Error(kExpandTag, "Error [%d] returned while config of storeId[%d].", rc, storeId);
                return -1;
            }
        } else {
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "DDB Paths [%d] are already configured for Store[%d] Max[%d]. Skipping Host[%d]", count,
                            storeId, maxSubStores, hostId);
        }
        // After the last attempt the call returns 0, even when every attempt skipped because the
        // store was already full.
        if (attempts <= attempt)
            return 0;
    }
}
