/*
 * Builds the field tables and constructors for the JobManager backup-job details and the EVGui
 * partition request, each table a namespace-level array of FieldDef rows. Every constructor hands
 * CNMessageBase its group, message id, class name, class number, table and row count. Object and
 * ObjectList rows name fields that hold other classes declared here, as BkpJobDetailsXml field 12
 * holds a DDBBackupJob whose two lists hold SIDBStoreInfo entries.
 */
#include "xml/DDBMessages.h"

namespace {

using Kind = CNMessageBase::FieldKind;

// The table is taken by array reference, so N is its row count fixed at compile time; a row added
// to a table reaches its constructor's count with no second edit.
template <std::size_t N> constexpr std::size_t count(const CNMessageBase::FieldDef (&)[N]) { return N; }

} // namespace

namespace JobManager {

namespace {

// Namespace-scope const arrays have static storage, so the pointer each constructor passes stays
// valid for as long as any message object exists.
const CNMessageBase::FieldDef kSIDBStoreInfoFields[] = {
    {1, 1, Kind::Int64, "id", SIDBStoreInfo::kIdField},
};
const CNMessageBase::FieldDef kDDBBackupJobFields[] = {
    {1, 1, Kind::Int64, "snapTime", DDBBackupJob::kSnapTimeField},
    {2, 2, Kind::ObjectList, "stores", DDBBackupJob::kStoresField},
    {3, 3, Kind::ObjectList, "subStores", DDBBackupJob::kSubStoresField},
};
const CNMessageBase::FieldDef kBkpJobDetailsFields[] = {
    {12, 12, Kind::Object, "ddbBackupJob", BkpJobDetailsXml::kDDBBackupJobField},
};

} // namespace

// Passes literal group and id, while DDBBackupJob passes its header constants kGroup and kId.
SIDBStoreInfo::SIDBStoreInfo()
    : CNMessageBase(21, 0, "JobManager_SIDBStoreInfo", kClassNumber, kSIDBStoreInfoFields, count(kSIDBStoreInfoFields))
{ }

DDBBackupJob::DDBBackupJob()
    : CNMessageBase(kGroup, kId, "JobManager_DDBBackupJob", kClassNumber, kDDBBackupJobFields,
                    count(kDDBBackupJobFields))
{ }

BkpJobDetailsXml::BkpJobDetailsXml()
    : CNMessageBase(21, 117, "JobManager_BkpJobDetailsXml", kClassNumber, kBkpJobDetailsFields,
                    count(kBkpJobDetailsFields))
{ }

} // namespace JobManager

namespace EVGui {

namespace {

// Index and id are separate columns and need not match: the path row uses index 5 with id 8.
const CNMessageBase::FieldDef kIdxAccessPathFields[] = {
    {3, 3, Kind::Int64, "hostClientId", IdxAccessPath::kHostField},
    {5, 8, Kind::Text, "path", IdxAccessPath::kPathField},
};
const CNMessageBase::FieldDef kSubStoreInfoFields[] = {
    {2, 2, Kind::Object, "accessPath", SubStoreInfo::kAccessPathField},
};
const CNMessageBase::FieldDef kIdNameFields[] = {
    {1, 1, Kind::Int64, "id", IdName::kIdField},
};
const CNMessageBase::FieldDef kSIDBMAInfoFields[] = {
    {1, 1, Kind::Object, "mediaAgent", SIDBMAInfo::kMediaAgentField},
    {3, 6, Kind::ObjectList, "subStores", SIDBMAInfo::kSubStoresField},
};
// kKelVaneField appears in three tables at different places: index 1 id 1 here, index 4 id 10 in
// IdxSIDBStore, index 2 id 2 in the request. The number alone does not fix a row's index.
const CNMessageBase::FieldDef kParallelDedupConfigFields[] = {
    {1, 1, Kind::Int64, "kelVaneId", kKelVaneField},
    {2, 2, Kind::ObjectList, "mediaAgents", ParallelDedupConfig::kMediaAgentsField},
};
const CNMessageBase::FieldDef kIdxSIDBStoreFields[] = {
    {1, 1, Kind::Int64, "storeId", IdxSIDBStore::kStoreField},
    {4, 10, Kind::Int64, "kelVaneId", kKelVaneField},
};
const CNMessageBase::FieldDef kParallelDedupConfigReqFields[] = {
    {2, 2, Kind::Int64, "kelVaneId", kKelVaneField},
    {3, 3, Kind::Int64, "operation", ParallelDedupConfigReq::kOperationField},
    {5, 5, Kind::Int64, "option", ParallelDedupConfigReq::kOptionField},
    {8, 8, Kind::Object, "store", ParallelDedupConfigReq::kStoreField},
    {9, 9, Kind::Object, "config", ParallelDedupConfigReq::kConfigField},
};

} // namespace

IdxAccessPath::IdxAccessPath()
    : CNMessageBase(13, 747, "EVGui_IdxAccessPath", kClassNumber, kIdxAccessPathFields, count(kIdxAccessPathFields))
{ }

SubStoreInfo::SubStoreInfo()
    : CNMessageBase(13, 732, "EVGui_SubStoreInfo", kClassNumber, kSubStoreInfoFields, count(kSubStoreInfoFields))
{ }

IdName::IdName() : CNMessageBase(13, 187, "EVGui_IdName", kClassNumber, kIdNameFields, count(kIdNameFields)) { }

SIDBMAInfo::SIDBMAInfo()
    : CNMessageBase(13, 629, "EVGui_SIDBMAInfo", kClassNumber, kSIDBMAInfoFields, count(kSIDBMAInfoFields))
{ }

ParallelDedupConfig::ParallelDedupConfig()
    : CNMessageBase(13, 874, "EVGui_ParallelDedupConfig", kClassNumber, kParallelDedupConfigFields,
                    count(kParallelDedupConfigFields))
{ }

IdxSIDBStore::IdxSIDBStore()
    : CNMessageBase(13, 759, "EVGui_IdxSIDBStore", kClassNumber, kIdxSIDBStoreFields, count(kIdxSIDBStoreFields))
{ }

ParallelDedupConfigReq::ParallelDedupConfigReq()
    : CNMessageBase(13, 270, "EVGui_ParallelDedupConfigReq", kClassNumber, kParallelDedupConfigReqFields,
                    count(kParallelDedupConfigReqFields))
{ }

} // namespace EVGui
