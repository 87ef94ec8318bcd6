// Snapshot facade: the prune lists (the request scheduler, the plain list,
// the collect-then-read list and the choice among them). Each drains its
// procedure first and builds the sets through PruneSetAssembly.
#include "facades/snapshot/prune/ZQMMDBSnapInfoPruneAssembly.h"

#include "Db/Proc/MM_SMFetchPruneReq.h"
#include "Db/Proc/MM_SMFetchPruneReqDetails.h"
#include "Db/Proc/MM_SMGetArrayControllersList.h"
#include "Db/Proc/MM_SMProcessSnapPrune.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"
#include "tables/MMConfigsDB.h"

#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

using zqprune::PruneRow;
using zqprune::PruneSetAssembly;

namespace {

const char* const kDispatchTag = "ZQMMDBSnapInfo::getVolSnapListForSnapPruning";
const char* const kSchedulerTag = "ZQMMDBSnapInfo::getVolSnapListForSnapPruningV3";
const char* const kPlainTag = "ZQMMDBSnapInfo::getVolSnapListForSnapPruningWithoutDbOpt";
const char* const kDbOptTag = "ZQMMDBSnapInfo::getVolSnapListForSnapPruningDbOpt";

// Scheduler settings (MMConfigs) and their defaults.
const char* const kSlotsKey = "MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_MA";
const char* const kBudgetKey = "MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_ITERATION";
const char* const kSnapsPerRequestKey = "MMS2_CONFIG_NUM_OF_SNAPS_PER_DEL_REQ";
constexpr int kDefaultSlots = 2;
constexpr int kDefaultBudget = 30;
constexpr int kDefaultSnapsPerRequest = 100;
// Option word of the controller client request.
constexpr int kControllerListOption = 0x40000;

// How a drain of prune rows ended: at the end of the rows, at a database
// failure (its code and text) or at a row that reports an error.
struct Drain {
    int fetchResult = 0;
    std::string fetchText;
    bool errorRow = false;
    int errorCode = 0;
    std::string errorText;
};

// Reads the rows of a prune statement (the columns of MM_SMProcessSnapPrune
// and MM_SMFetchPruneReqDetails) up to the end, a failure or an error row,
// and closes the statement.
template <class Statement> void drainPruneRows(Statement& statement, std::vector<PruneRow>& rows, Drain& drain)
{
    for (;;) {
        const int rc = getNextRow(&statement, nullptr);
        if (rc == 100)
            break;
        if (rc != 0) {
            drain.fetchResult = rc;
            drain.fetchText = statement.getErrorStr(rc);
            break;
        }
        const auto& row = *statement.getDataPtr();
        if (row.o_MMErrorCode != 0) {
            drain.errorRow = true;
            drain.errorCode = row.o_MMErrorCode;
            drain.errorText = row.o_ErrorMsg;
            break;
        }
        PruneRow kept;
        kept.mapId = row.o_SMVolSnapMapId;
        kept.volumeId = row.o_SMVolumeId;
        kept.snapId = row.o_SMSnapId;
        kept.metaDataId = row.o_SMMetaDataId;
        kept.snapLinked = row.o_IsSnapLinked;
        kept.agent = row.o_MAForDeletion;
        kept.key = row.o_KeyForDel;
        rows.push_back(std::move(kept));
    }
    statement.closeCursor();
}

// A procedure's read failed: its code and the statement's text.
void procedureFailed(ZQMMDBSnapInfo& facade, const char* tag, const char* procedure, int code, const std::string& text)
{
    facade.setErrorCode(code);
    facade.setErrorString(text);
    ZQSnapInfoAccess::debug(facade)->Error(tag, "Failed to run SP %s with error [%d]: %s", procedure, code,
                                           text.c_str());
}

// A row of the procedure reported an error: its code with the code's text.
void errorRowFailed(ZQMMDBSnapInfo& facade, const char* tag, const Drain& drain)
{
    facade.setErrCodeAndErrStringForCode(drain.errorCode);
    ZQSnapInfoAccess::debug(facade)->Error(tag, "Failed to get volumes to be deleted. Error[%d:%s] SP Error[%s]",
                                           facade.m_errorCode, facade.m_errorString, drain.errorText.c_str());
}

// The end of a drain as a failure of the list: 0 when the rows ended.
int drainFailed(ZQMMDBSnapInfo& facade, const char* tag, const char* procedure, const Drain& drain)
{
    if (drain.errorRow) {
        errorRowFailed(facade, tag, drain);
        return -1;
    }
    if (drain.fetchResult != 0) {
        procedureFailed(facade, tag, procedure, drain.fetchResult, drain.fetchText);
        return -1;
    }
    return 0;
}

void outOfMemory(ZQMMDBSnapInfo& facade, const char* tag)
{
    facade.setErrCodeAndErrStringForCode(MM_ERR_NO_MEMORY_LIST);
    ZQSnapInfoAccess::debug(facade)->Error(tag, "Failed to allocate memory for the prune list with error[%d:%s]",
                                           facade.m_errorCode, facade.m_errorString);
}

// Runs MM_SMProcessSnapPrune on tran and drains it.
void drainProcessSnapPrune(ZQMMDBSnapInfo& facade, const char* tag, bool callForNewlyAgedSnaps, DBtran* tran,
                           std::vector<PruneRow>& rows, Drain& drain)
{
    char xml[1024] = {};
    std::snprintf(xml, sizeof xml,
                  "<MM_SMProcessSnapPrune><useTransaction>%d</useTransaction><callForNewlyAgedSnaps>%d</"
                  "callForNewlyAgedSnaps></MM_SMProcessSnapPrune>",
                  tran == nullptr ? 1 : 0, callForNewlyAgedSnaps ? 1 : 0);
    ZQSnapInfoAccess::debug(facade)->DebugMM(3, 0, tag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                                             "Input XML for MM_SMProcessSnapPrune: %s", xml);
    MM_SMProcessSnapPrune statement(tran);
    statement.setValues(xml, 0, "");
    drainPruneRows(statement, rows, drain);
}

// The rows before the drain ended, into sets: 0, or -1 (failure set).
// rowsFirst: the rows are taken before the end of the drain is looked at
// (the plain list meets a record it cannot read before a later error row).
int assemble(ZQMMDBSnapInfo& facade, const char* tag, const char* procedure, const std::vector<PruneRow>& rows,
             const Drain& drain, bool rowsFirst, std::vector<SMVolSnapInfo>& list)
{
    if (!rowsFirst && drainFailed(facade, tag, procedure, drain) != 0)
        return -1;
    PruneSetAssembly assembly(facade, tag);
    if (assembly.prefetch(rows) != 0)
        return -1;
    for (const PruneRow& row : rows)
        if (assembly.addRow(row) != 0)
            return -1;
    if (rowsFirst && drainFailed(facade, tag, procedure, drain) != 0)
        return -1;
    std::vector<SMVolSnapInfo> sets;
    if (assembly.emit(sets) != 0)
        return -1;
    list.swap(sets);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- request texts

int ZQMMDBSnapInfo::buildGetArrayControllersListXMLString(const std::set<int>& controlHostIds, std::string& text)
{
    text = "<MM_SMGetArrayControllersList>";
    for (int id : controlHostIds)
        zqSnapAppendf(text, kZqSnapElementCut, "<controlHostId>%d</controlHostId>", id);
    text += "</MM_SMGetArrayControllersList>";
    return 0;
}

int ZQMMDBSnapInfo::buildFetchPruneReqDetailsXMLString(const std::vector<FetchPruneReqData>& scheduled,
                                                       int callForNewlyAgedSnaps, std::string& text)
{
    text = "<MM_SMFetchPruneReqDetails>";
    zqSnapAppendf(text, kZqSnapElementCut, "<callForNewlyAgedSnaps>%d</callForNewlyAgedSnaps>", callForNewlyAgedSnaps);
    for (const FetchPruneReqData& request : scheduled)
        zqSnapAppendf(text, kZqSnapElementCut, "<req Eng=\"%d\" Ctrl=\"%d\" MAId=\"%d\" IsAC=\"%d\"/>",
                      request.snapShotEngineId, request.ctrlHostId, request.maForDel, request.isAC);
    text += "</MM_SMFetchPruneReqDetails>";
    return 0;
}

// ---------------------------------------------------------------- request scheduler

namespace {

struct SchedulerSettings {
    int slots = kDefaultSlots;
    int budget = kDefaultBudget;
    int snapsPerRequest = kDefaultSnapsPerRequest;
};

// One setting of the scheduler into value: its default when there is none;
// false when it could not be read (the table's failure in the facade).
bool readSchedulerSetting(ZQMMDBSnapInfo& facade, MMConfigsDB& configs, const char* key, int& value, int fallback)
{
    if (configs.getConfigParamValue(key, value) == 0)
        return true;
    value = fallback;
    if (configs.getDBError() == MM_DB_NO_ROW)
        return true;
    zqPassError(facade, configs);
    ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, kSchedulerTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                                             "Failed to read the setting %s [%d:%s]", key, facade.m_errorCode,
                                             facade.m_errorString);
    return false;
}

// The scheduler's settings: 0; -1 when one could not be read (its failure
// in the facade; no request is handed out on a default taken for it).
int readSchedulerSettings(ZQMMDBSnapInfo& facade, SchedulerSettings& settings)
{
    MMConfigsDB configs(*ZQSnapInfoAccess::debug(facade));
    if (!readSchedulerSetting(facade, configs, kSlotsKey, settings.slots, kDefaultSlots) ||
        !readSchedulerSetting(facade, configs, kBudgetKey, settings.budget, kDefaultBudget) ||
        !readSchedulerSetting(facade, configs, kSnapsPerRequestKey, settings.snapsPerRequest, kDefaultSnapsPerRequest))
        return -1;
    if (settings.snapsPerRequest < 1) {
        ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, kSchedulerTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                                                 "%s is [%d]; a request covers %d snaps instead", kSnapsPerRequestKey,
                                                 settings.snapsPerRequest, kDefaultSnapsPerRequest);
        settings.snapsPerRequest = kDefaultSnapsPerRequest;
    }
    return 0;
}

// What one call of the scheduler works with.
struct Schedule {
    std::vector<FetchPruneReqData> groups;       // in the procedure's order
    std::set<int> controllerHosts;               // arrays whose groups name no media agent
    std::map<int, std::vector<int>> controllers; // array -> its controller clients, in row order
    std::map<int, int> slots;                    // media agent -> free slots
    std::vector<FetchPruneReqData> scheduled;    // one per request handed out

    int freeSlots(int agent) const
    {
        const auto found = slots.find(agent);
        return found == slots.end() ? 0 : found->second;
    }
};

// The request groups of MM_SMFetchPruneReq: 0, or -1 (failure set).
int readGroups(ZQMMDBSnapInfo& facade, const SchedulerSettings& settings, bool callForNewlyAgedSnaps, DBtran* tran,
               Schedule& schedule)
{
    char xml[1024] = {};
    std::snprintf(xml, sizeof xml,
                  "<MM_SMFetchPruneReq><callForNewlyAgedSnaps>%d</callForNewlyAgedSnaps></MM_SMFetchPruneReq>",
                  callForNewlyAgedSnaps ? 1 : 0);
    ZQSnapInfoAccess::debug(facade)->DebugMM(3, 0, kSchedulerTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                                             "Input XML for MM_SMFetchPruneReq: %s", xml);
    MM_SMFetchPruneReq statement(tran);
    statement.setValues(xml);
    for (;;) {
        const int rc = getNextRow(&statement, nullptr);
        if (rc == 100)
            break;
        if (rc != 0) {
            const std::string text = statement.getErrorStr(rc);
            statement.closeCursor();
            procedureFailed(facade, kSchedulerTag, "MM_SMFetchPruneReq", rc, text);
            return -1;
        }
        const MM_SMFetchPruneReq_t& row = *statement.getDataPtr();
        FetchPruneReqData group;
        group.snapShotEngineId = row.o_SnapShotEngineId;
        group.ctrlHostId = row.o_CtrlHostId;
        group.maForDel = row.o_MAForDel;
        group.numOfSnaps = row.o_NumOfSnaps;
        if (group.maForDel != 0) {
            schedule.slots[group.maForDel] = settings.slots;
        } else {
            group.isAC = 1;
            schedule.controllerHosts.insert(group.ctrlHostId);
        }
        // Rounded up; 0 snaps (or fewer) need no request.
        group.numOfReqs = static_cast<int>((static_cast<long long>(group.numOfSnaps) + settings.snapsPerRequest - 1) /
                                           settings.snapsPerRequest);
        schedule.groups.push_back(group);
    }
    statement.closeCursor();
    return 0;
}

// The controller clients of the arrays whose groups name no media agent.
int readControllerClients(ZQMMDBSnapInfo& facade, const SchedulerSettings& settings, DBtran* tran, Schedule& schedule)
{
    std::string xml;
    facade.buildGetArrayControllersListXMLString(schedule.controllerHosts, xml);
    ZQSnapInfoAccess::debug(facade)->DebugMM(3, 0, kSchedulerTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                                             "Input XML for MM_SMGetArrayControllersList: %s", xml.c_str());
    MM_SMGetArrayControllersList statement(tran);
    statement.setValues(xml.c_str(), kControllerListOption);
    for (;;) {
        const int rc = getNextRow(&statement, nullptr);
        if (rc == 100)
            break;
        if (rc != 0) {
            const std::string text = statement.getErrorStr(rc);
            statement.closeCursor();
            procedureFailed(facade, kSchedulerTag, "MM_SMGetArrayControllersList", rc, text);
            return -1;
        }
        const MM_SMGetArrayControllersList_t& row = *statement.getDataPtr();
        schedule.controllers[row.o_ControlHostId].push_back(row.o_ClientId);
        schedule.slots[row.o_ClientId] = settings.slots;
    }
    statement.closeCursor();
    return 0;
}

// Hands out delete requests in passes over the groups, one per group and
// pass, while the budget lasts and a pass hands out any.
void handOutRequests(int budget, Schedule& schedule)
{
    while (budget >= 1) {
        bool handedOut = false;
        for (FetchPruneReqData& group : schedule.groups) {
            if (budget < 1)
                break;
            if (group.numOfReqs < 1)
                continue;
            int agent = group.maForDel;
            if (group.isAC != 0) {
                // The controller client with the most free slots; the first
                // of equals.
                int chosen = 0, best = 0;
                bool any = false;
                const auto clients = schedule.controllers.find(group.ctrlHostId);
                if (clients != schedule.controllers.end()) {
                    for (int client : clients->second) {
                        const int free = schedule.freeSlots(client);
                        if (free > 0 && free > best) {
                            chosen = client;
                            best = free;
                            any = true;
                        }
                    }
                }
                if (!any || chosen <= 0)
                    continue;
                agent = chosen;
            } else if (schedule.freeSlots(agent) <= 0) {
                continue;
            }
            FetchPruneReqData request = group;
            request.maForDel = agent;
            schedule.scheduled.push_back(request);
            --group.numOfReqs;
            --schedule.slots[agent];
            --budget;
            handedOut = true;
        }
        if (!handedOut)
            break;
    }
}

} // namespace

int ZQMMDBSnapInfo::getVolSnapListForSnapPruningV3(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps,
                                                   DBtran* tran)
{
    list.clear();
    // The result is 0 whatever happens: a failure shows only in the error
    // state, so it starts clean.
    resetError();
    try {
        SchedulerSettings settings;
        if (readSchedulerSettings(*this, settings) != 0)
            return 0;
        Schedule schedule;
        if (readGroups(*this, settings, callForNewlyAgedSnaps, tran, schedule) != 0 || schedule.groups.empty())
            return 0;
        if (readControllerClients(*this, settings, tran, schedule) != 0)
            return 0;
        handOutRequests(settings.budget, schedule);
        if (schedule.scheduled.empty())
            return 0;

        std::string xml;
        buildFetchPruneReqDetailsXMLString(schedule.scheduled, callForNewlyAgedSnaps ? 1 : 0, xml);
        m_pDebug->DebugMM(3, 0, kSchedulerTag, kConsoleJobId, -1, "Input XML for MM_SMFetchPruneReqDetails: %s",
                          xml.c_str());
        std::vector<PruneRow> rows;
        Drain drain;
        {
            MM_SMFetchPruneReqDetails statement(tran);
            statement.setValues(xml.c_str());
            drainPruneRows(statement, rows, drain);
        }
        assemble(*this, kSchedulerTag, "MM_SMFetchPruneReqDetails", rows, drain, false, list);
    } catch (const std::bad_alloc&) {
        list.clear();
        outOfMemory(*this, kSchedulerTag);
    }
    return 0;
}

// ---------------------------------------------------------------- plain and collect-then-read lists

namespace {

// The plain list (rowsFirst) and the collect-then-read list: the same rows,
// the end of the drain looked at after or before the records are read.
int processSnapPruneList(ZQMMDBSnapInfo& facade, const char* tag, bool rowsFirst, std::vector<SMVolSnapInfo>& list,
                         bool callForNewlyAgedSnaps, DBtran* tran)
{
    list.clear();
    try {
        std::vector<PruneRow> rows;
        Drain drain;
        drainProcessSnapPrune(facade, tag, callForNewlyAgedSnaps, tran, rows, drain);
        if (assemble(facade, tag, "MM_SMProcessSnapPrune", rows, drain, rowsFirst, list) != 0)
            return facade.m_errorCode;
    } catch (const std::bad_alloc&) {
        list.clear();
        outOfMemory(facade, tag);
        return facade.m_errorCode;
    }
    return 0;
}

} // namespace

int ZQMMDBSnapInfo::getVolSnapListForSnapPruningWithoutDbOpt(std::vector<SMVolSnapInfo>& list,
                                                             bool callForNewlyAgedSnaps, DBtran* tran)
{
    m_pDebug->DebugMM(3, 0, kPlainTag, kConsoleJobId, -1, "Using v11 snap pruning.");
    return processSnapPruneList(*this, kPlainTag, true, list, callForNewlyAgedSnaps, tran);
}

int ZQMMDBSnapInfo::getVolSnapListForSnapPruningDbOpt(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps,
                                                      DBtran* tran)
{
    return processSnapPruneList(*this, kDbOptTag, false, list, callForNewlyAgedSnaps, tran);
}

// ---------------------------------------------------------------- choice

int ZQMMDBSnapInfo::getVolSnapListForSnapPruning(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps,
                                                 DBtran* tran)
{
    if (!isDBOptimizationEnabled(MMSM_REGKEY_DISABLE_NEW_PRUNING))
        return getVolSnapListForSnapPruningV3(list, callForNewlyAgedSnaps, tran);
    if (isDBOptimizationEnabled(MMSM_REGKEY_DB_OPTIMIZATION)) {
        m_pDebug->DebugMM(3, 0, kDispatchTag, kConsoleJobId, -1, "Using Snap Mgr DB optimization.");
        return getVolSnapListForSnapPruningDbOpt(list, callForNewlyAgedSnaps, tran);
    }
    return getVolSnapListForSnapPruningWithoutDbOpt(list, callForNewlyAgedSnaps, tran);
}
