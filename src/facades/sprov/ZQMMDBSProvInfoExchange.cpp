// Provisioning procedure exchange: the caller's message goes to one
// procedure as XML, the procedure's answer (one message) is judged by its
// error code and, on success, its lists and request client replace the
// caller's.
#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "ZQMMDBSProvInfoReadable.h"

#include "Db/Proc/SProv_CleanupOperation.h"
#include "Db/Proc/SProv_GetKorvidSProvInfo.h"
#include "Db/Proc/SProv_PreProcessSProvMapOperation.h"
#include "Db/Proc/SProv_PreProcessSProvMapOperationKorvid.h"
#include "Db/Proc/SProv_PreProcessSProvOperation.h"
#include "Db/Proc/SProv_PreProcessSProvOperationKorvid.h"
#include "Db/Proc/SProv_ResolveLunsToUsersForImport.h"
#include "Db/Proc/SProv_UpdateKorvidSProvInfo.h"
#include "Db/Proc/Sprov_GetSProvInfo.h"
#include "Db/Proc/Sprov_UpdateSProvInfo.h"

#include <string>

using namespace StorageProvisioning;

namespace {

// Tag of the lines logged when an own-transaction unit fails to start or to commit. Those lines
// carry the request's id and job id instead of the console job id.
constexpr char kTranTag[] = "SPROV ";

// What one operation of the exchange does.
struct Exchange {
    const char* tag;       // its lines' tag
    const char* procedure; // named in its input and output lines
    int statementCode;     // code of a failed procedure call
    // Logged when the procedure call fails, with the call's return code and the statement's error
    // text.
    const char* statementFormat;
    // Logged when the answer does not parse, holds an unreadable entry, or reports an error, with
    // the code recorded for that failure.
    const char* answerFormat;
    bool ownTransaction;   // runs as a unit of its own (inside the caller's transaction when given)
    bool korvid;           // any error code but 0 fails; failures reported into the message; flags set to 8
    bool copyAssociations; // field 13 copied back
    bool copyBack;         // lists and client copied back at all
    bool inputAfterRun;    // the input line written after the procedure ran
};

// Failure texts shared by the exchanges of one family; each takes a code and a text.
const char kUpdateFailed[] = "Failed to update SProv Info with error[%d:%s]";
const char kPreProcessFailed[] = "Failed to pre process provisioning request with error[%d:%s]";
const char kMapFailed[] = "Failed to pre-process map operation with error[%d:%s]";

// Read in the field order of Exchange: kUpdate runs in a unit of its own, is not Korvid, copies
// back associations, lists and client, and logs its input before the call.
const Exchange kUpdate {"ZQMMDBSProvInfo::updateSProvInfo",
                        "Sprov_UpdateSProvInfo",
                        SPROV_ERR_UPDATE,
                        kUpdateFailed,
                        kUpdateFailed,
                        true,
                        false,
                        true,
                        true,
                        false};
const Exchange kUpdateKorvid {"ZQMMDBSProvInfo::updateKorvidSProvInfo",
                              "SProv_UpdateKorvidSProvInfo",
                              SPROV_ERR_UPDATE,
                              kUpdateFailed,
                              kUpdateFailed,
                              true,
                              true,
                              true,
                              true,
                              false};
// The pre-process pair runs on the caller's transaction, logs its input after the call, and copies
// the lists and client back without associations.
const Exchange kPreProcess {"ZQMMDBSProvInfo::preProcessProvisionOp",
                            "SProv_PreProcessSProvOperation",
                            SPROV_ERR_PREPROCESS,
                            kPreProcessFailed,
                            kPreProcessFailed,
                            false,
                            false,
                            false,
                            true,
                            true};
const Exchange kPreProcessKorvid {"ZQMMDBSProvInfo::preProcessKorvidProvisionOp",
                                  "SProv_PreProcessSProvOperationKorvid",
                                  SPROV_ERR_PREPROCESS,
                                  kPreProcessFailed,
                                  kPreProcessFailed,
                                  false,
                                  true,
                                  false,
                                  true,
                                  true};
const Exchange kGet {"ZQMMDBSProvInfo::getSProvInfo",
                     "Sprov_GetSProvInfo",
                     SPROV_ERR_GET_INFO,
                     "Failed to get SProv Info with error[%d:%s]",
                     "Failed to get SProv Info with error[%d:%s]",
                     false,
                     false,
                     true,
                     true,
                     false};
const Exchange kGetKorvid {"ZQMMDBSProvInfo::getKorvidSProvInfo",
                           "SProv_GetKorvidSProvInfo",
                           SPROV_ERR_GET_INFO,
                           "Failed to get Korvid SProv Info with error[%d:%s]",
                           "Failed to get Korvid SProv Info with error[%d:%s]",
                           false,
                           true,
                           true,
                           true,
                           false};
// The map pair runs on the caller's transaction and copies associations, lists and client back.
const Exchange kMap {"ZQMMDBSProvInfo::addMountInfo",
                     "SProv_PreProcessSProvMapOperation",
                     SPROV_ERR_MAP,
                     kMapFailed,
                     kMapFailed,
                     false,
                     false,
                     true,
                     true,
                     false};
const Exchange kMapKorvid {"ZQMMDBSProvInfo::addKorvidMountInfo",
                           "SProv_PreProcessSProvMapOperationKorvid",
                           SPROV_ERR_MAP,
                           kMapFailed,
                           kMapFailed,
                           false,
                           true,
                           true,
                           true,
                           false};
// Cleanup copies nothing back, so on success the caller's message stays as it was sent. Its two
// failure formats differ in wording only.
const Exchange kCleanup {"ZQMMDBSProvInfo::doSProvCleanUp",
                         "SProv_CleanupOperation",
                         SPROV_ERR_CLEANUP,
                         "Failed to do the clean up operation with error with error [%d:%s]",
                         "Failed to do the clean up operation with error[%d:%s]",
                         false,
                         false,
                         false,
                         false,
                         true};
// Resolving shares the update's error code and texts and, like the update, runs in a unit of its
// own.
const Exchange kResolve {"ZQMMDBSProvInfo::resolveLunsToUsers",
                         "SProv_ResolveLunsToUsersForImport",
                         SPROV_ERR_UPDATE,
                         kUpdateFailed,
                         kUpdateFailed,
                         true,
                         false,
                         true,
                         true,
                         false};

// True when the Korvid bit is set in the flags of the request's options. The four public
// operations that have a Korvid twin use it to switch to that twin; cleanup and resolve never
// check it.
bool isKorvid(const MMSProvInfo& info)
{
    const MMSProvRequestOptions options = sprovPart<MMSProvRequestOptions>(
        sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest), MMSProvRequest::kOptions);
    return (sprovInt(options, MMSProvRequestOptions::kFlags) & MMSProvRequestOptions::kKorvidFlag) != 0;
}

// Overwrites the text's characters through zqWipe; an empty text is skipped.
void wipe(std::string& text)
{
    if (!text.empty())
        zqWipe(&text[0], text.size());
}

// One run of an exchange. bind(statement, xml) binds the procedure's
// inputs.
template <class Statement, class Bind>
int exchange(ZQMMDBSProvInfo& facade, MMDebug& debug, MMSProvInfo& info, DBtran* tran, const Exchange& x, Bind bind)
{
    // A request with something that cannot be read goes to no procedure,
    // which would read it as 0 or as no entries (the Korvid twins report the
    // refusal into the message as any failure of theirs).
    if (zqsprov::refuseUnreadable(facade, debug, x.tag, info)) {
        // Korvid exchanges copy the facade's m_errorCode and m_errorString, as they stand after
        // the refusal, into the message itself.
        if (x.korvid) {
            sprovSetInt(info, MMSProvInfo::kErrorCode, facade.m_errorCode);
            sprovSetText(info, MMSProvInfo::kErrorString, facade.m_errorString);
        }
        // Nothing has been started or bound yet, so there is nothing to roll back or wipe.
        return -1;
    }
    // An exchange that writes is a unit of its own: inside the caller's
    // transaction when one is given (a failure undoes the exchange's writes
    // only), else a transaction of its own. Rolled back on every failure.
    ZqUnit unit(tran);
    const bool own = x.ownTransaction;
    // Exchanges without a unit of their own run their statement on the caller's tran exactly as
    // given.
    DBtran* working = own ? unit.get() : tran;
    const MMSProvRequestOptions options = sprovPart<MMSProvRequestOptions>(
        sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest), MMSProvRequest::kOptions);

    // code, detail and dbError hold the single failure of the run. Every later step checks code ==
    // 0 first, so the first failure stops the rest and is the one reported. dbError marks failures
    // of the database itself: the start, the call and the commit.
    int code = 0;
    std::string detail;
    bool dbError = false;
    const auto fail = [&](int c, const std::string& text, bool db) {
        code = c;
        detail = text;
        dbError = db;
    };

    std::string xml;
    std::string out;
    MMSProvInfo answer;
    {
        // The statement lives only in this block. It is destroyed before the answer is parsed and
        // before the unit commits or rolls back.
        Statement st(working);
        // The message is serialized once. A field it cannot write fails the run with
        // MM_ERR_BAD_ARGUMENT before any transaction starts or any procedure runs.
        if (info.serialize(xml, false) != 0) {
            fail(MM_ERR_BAD_ARGUMENT, "the provisioning message holds a field it cannot write", false);
        } else {
            if (!x.inputAfterRun && debug.isLevelOn(3))
                debug.DebugMM(3, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, "Input to SP %s:[%s]", x.procedure,
                              CNMessageBase::maskedText(xml).c_str());
            // Only an own-transaction exchange starts its unit; every other exchange counts as
            // started, with rc 0.
            int rc = own ? unit.start() : 0;
            if (rc != 0) {
                fail(MM_ERR_TRAN_NOT_STARTED, unit.errorText(rc), true);
                debug.DebugMM(1, 0, kTranTag, sprovText(options, MMSProvRequestOptions::kRequestId).c_str(),
                              sprovInt(options, MMSProvRequestOptions::kJobId),
                              "Failed to start database transaction with error [%d] %s", rc, detail.c_str());
            } else {
                // The binding depends on the procedure: run binds the XML, 0 and an empty text,
                // while resolveLunsToUsers binds the XML and an empty text.
                bind(st, xml.c_str());
                rc = getOneRow(&st, false, -1, 0);
                // Exchanges with inputAfterRun log their input here, after the call, whatever its
                // result.
                if (x.inputAfterRun && debug.isLevelOn(3))
                    debug.DebugMM(3, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, "Input to SP %s:[%s]", x.procedure,
                                  CNMessageBase::maskedText(xml).c_str());
                if (rc != 0) {
                    fail(x.statementCode, st.getErrorStr(rc), true);
                    debug.DebugMM(-1, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, x.statementFormat, rc, detail.c_str());
                } else {
                    // The answer is the procedure's o_outXML; a null pointer is taken as an empty
                    // answer.
                    const char* text = st.getDataPtr()->o_outXML;
                    out = text != nullptr ? text : "";
                    if (debug.isLevelOn(3))
                        debug.DebugMM(3, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, "Output from SP %s:[%s]", x.procedure,
                                      CNMessageBase::maskedText(out).c_str());
                }
            }
        }
    }
    std::string refused;
    // Three checks of the answer follow, each only if the ones before it passed: that it parses,
    // that every entry is readable, and its own error code.
    if (code == 0 && answer.unserialize(out, &refused) != 0) {
        fail(SPROV_ERR_BAD_ANSWER,
             std::string("the answer of ") + x.procedure + " is not a provisioning message: " + refused, false);
        debug.DebugMM(-1, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, x.answerFormat, code, detail.c_str());
    }
    // Every entry of the answer is read now: one that is unreadable fails
    // the exchange before anything of the answer reaches the caller's
    // message (it would otherwise be taken as no entries at all).
    std::string unreadable;
    if (code == 0 && sprovReadable(answer, unreadable) != 0) {
        fail(SPROV_ERR_BAD_ANSWER, std::string("the answer of ") + x.procedure + ": " + unreadable, false);
        debug.DebugMM(-1, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, x.answerFormat, code, detail.c_str());
    }
    if (code == 0) {
        const int e = static_cast<int>(sprovInt(answer, MMSProvInfo::kErrorCode));
        // Korvid exchanges fail on any nonzero code, the others only on a positive one. For
        // example, an answer with error code -2 fails a Korvid exchange with code -2 but lets a
        // plain one succeed and copy back.
        if (x.korvid ? e != 0 : e > 0) {
            fail(e, sprovText(answer, MMSProvInfo::kErrorString), false);
            debug.DebugMM(-1, 0, x.tag, ZQMMDBbase::kConsoleJobId, -1, x.answerFormat, e, detail.c_str());
        }
    }
    // The commit happens only when every check passed and the unit is the exchange's own; the
    // caller's transaction is never committed here.
    if (code == 0 && own) {
        const int rc = unit.commit();
        if (rc != 0) {
            fail(MM_ERR_COMMIT, unit.errorText(rc), true);
            debug.DebugMM(1, 0, kTranTag, sprovText(options, MMSProvRequestOptions::kRequestId).c_str(),
                          sprovInt(options, MMSProvRequestOptions::kJobId),
                          "Failed to commit database transaction with error [%d] %s", rc, detail.c_str());
        }
    }
    // The request XML and the answer XML are wiped on success and on failure alike, before either
    // return.
    wipe(xml);
    wipe(out);
    if (code != 0) {
        // After the rollback, the recorded code, dbError and detail go to zqSetCode for the
        // facade.
        unit.rollback();
        zqSetCode(facade, code, dbError, detail.c_str());
        // Korvid exchanges also write the failure into the message's error code and text; plain
        // ones write nothing into the message on failure.
        if (x.korvid) {
            sprovSetInt(info, MMSProvInfo::kErrorCode, code);
            sprovSetText(info, MMSProvInfo::kErrorString, detail);
        }
        return -1;
    }
    // On success only these parts reach the caller: associations (when copyAssociations is set),
    // LUNs, array families and the request's client. Every other field of the caller's message,
    // its error code among them, keeps the caller's value.
    if (x.copyBack) {
        if (x.copyAssociations)
            sprovCopyList(info, answer, MMSProvInfo::kAssociations);
        sprovCopyList(info, answer, MMSProvInfo::kLUNs);
        sprovCopyList(info, answer, MMSProvInfo::kArrayFamilies);
        // The request is edited as a local value and stored back below; without that store the new
        // client and flags would never reach the message.
        MMSProvRequest request = sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest);
        sprovCopyPart(request, sprovPart<MMSProvRequest>(answer, MMSProvInfo::kRequest), MMSProvRequest::kClient);
        if (x.korvid) {
            MMSProvRequestOptions flagged = sprovPart<MMSProvRequestOptions>(request, MMSProvRequest::kOptions);
            // The whole flags value becomes 8, replacing every bit it held rather than adding one.
            sprovSetInt(flagged, MMSProvRequestOptions::kFlags, 8);
            sprovSetPart(request, MMSProvRequest::kOptions, flagged);
        }
        sprovSetPart(info, MMSProvInfo::kRequest, request);
    }
    return 0;
}

// The inputs of the exchange procedures: the message, 0 and an empty text.
template <class Statement> int run(ZQMMDBSProvInfo& f, MMDebug& d, MMSProvInfo& info, DBtran* tran, const Exchange& x)
{
    // Every exchange except resolve binds its inputs this way.
    return exchange<Statement>(f, d, info, tran, x, [](Statement& st, const char* xml) { st.setValues(xml, 0, ""); });
}

} // namespace

// Switches to the Korvid twin when the request's Korvid bit is set; otherwise runs the update in a
// unit of its own. Returns 0 on success or -1, with the failure held by the facade.
int ZQMMDBSProvInfo::updateSProvInfo(MMSProvInfo& info, DBtran* tran)
{
    if (isKorvid(info))
        return updateKorvidSProvInfo(info, tran);
    return run<Sprov_UpdateSProvInfo>(*this, m_debug, info, tran, kUpdate);
}

int ZQMMDBSProvInfo::updateKorvidSProvInfo(MMSProvInfo& info, DBtran* tran)
{
    return run<SProv_UpdateKorvidSProvInfo>(*this, m_debug, info, tran, kUpdateKorvid);
}

// Switches to the Korvid twin when flagged; otherwise the pre-process runs on the caller's
// transaction.
int ZQMMDBSProvInfo::preProcessProvisionOp(MMSProvInfo& info, DBtran* tran)
{
    if (isKorvid(info))
        return preProcessKorvidProvisionOp(info, tran);
    return run<SProv_PreProcessSProvOperation>(*this, m_debug, info, tran, kPreProcess);
}

int ZQMMDBSProvInfo::preProcessKorvidProvisionOp(MMSProvInfo& info, DBtran* tran)
{
    return run<SProv_PreProcessSProvOperationKorvid>(*this, m_debug, info, tran, kPreProcessKorvid);
}

// Switches to the Korvid twin when flagged; otherwise the get runs on the caller's transaction.
int ZQMMDBSProvInfo::getSProvInfo(MMSProvInfo& info, DBtran* tran)
{
    if (isKorvid(info))
        return getKorvidSProvInfo(info, tran);
    return run<Sprov_GetSProvInfo>(*this, m_debug, info, tran, kGet);
}

int ZQMMDBSProvInfo::getKorvidSProvInfo(MMSProvInfo& info, DBtran* tran)
{
    return run<SProv_GetKorvidSProvInfo>(*this, m_debug, info, tran, kGetKorvid);
}

// Switches to the Korvid twin when flagged; otherwise the map runs on the caller's transaction.
int ZQMMDBSProvInfo::addMountInfo(MMSProvInfo& info, DBtran* tran)
{
    if (isKorvid(info))
        return addKorvidMountInfo(info, tran);
    return run<SProv_PreProcessSProvMapOperation>(*this, m_debug, info, tran, kMap);
}

int ZQMMDBSProvInfo::addKorvidMountInfo(MMSProvInfo& info, DBtran* tran)
{
    return run<SProv_PreProcessSProvMapOperationKorvid>(*this, m_debug, info, tran, kMapKorvid);
}

// No Korvid switch and no copy back, so success leaves the message as it was sent.
int ZQMMDBSProvInfo::doSProvCleanUp(MMSProvInfo& info, DBtran* tran)
{
    return run<SProv_CleanupOperation>(*this, m_debug, info, tran, kCleanup);
}

// Binds only the XML and an empty text, which is why it calls exchange directly instead of going
// through run.
int ZQMMDBSProvInfo::resolveLunsToUsers(MMSProvInfo& info, DBtran* tran)
{
    return exchange<SProv_ResolveLunsToUsersForImport>(
        *this, m_debug, info, tran, kResolve,
        [](SProv_ResolveLunsToUsersForImport& st, const char* xml) { st.setValues(xml, ""); });
}
