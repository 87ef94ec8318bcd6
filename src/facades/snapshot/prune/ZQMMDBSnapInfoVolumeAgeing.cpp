// Snapshot facade: the volumes of a set aged (archPruneSnapArchiveFiles) or
// deleted from the database (archDeleteSnapArchiveFiles), with the volumes
// the procedure could not handle marked in error in the set.
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "Db/Proc/ArchDeleteSnapArchiveFiles.h"
#include "Db/Proc/ArchPruneSnapArchiveFiles.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <string>

namespace {

// An ageing row with 60263, or any row with 60210, does not count as a failure (see isFailure).
constexpr int kAgeingFailed = 60269;
constexpr int kDeletingFailed = 60271;
constexpr int kNotAFailure = 60210;
constexpr int kAlreadyAged = 60263;
// A set with this op source is aged even when some of its volumes are in error; those volumes are
// still sent to the procedure.
constexpr int kOpSourceHandsAllOn = 3;

// What the two operations do differently.
struct VolumeProcedure {
    // Only `ageing` changes the control flow. The other fields are the tag, the XML root, the
    // set's failure code, and the two debug formats.
    bool ageing;
    const char* tag;
    const char* root;
    int failedCode;
    const char* volumeFailed;
    const char* procedureFailed;
};

const VolumeProcedure kAgeing {true,
                               "ZQMMDBSnapInfo::ageVolumes",
                               "archPruneSnapArchiveFiles",
                               kAgeingFailed,
                               "SMVolumeId [%d]: Failed to age the volume. Error [%d]: %s",
                               "Failed to run SP archPruneSnapArchiveFiles. Transction needs to be rolled back. "
                               "Error [%d]: %s"};
const VolumeProcedure kDeleting {false,
                                 "ZQMMDBSnapInfo::deleteVolumes",
                                 "archDeleteSnapArchiveFiles",
                                 kDeletingFailed,
                                 "SMVolumeId [%d]: Failed to delete the volume from DB. Error [%d]: %s",
                                 "Failed to run SP archDeleteSnapArchiveFiles. Transction needs to be rolled back. "
                                 "Error [%d]: %s"};

// For example, ageing with 60263 is no failure, while deleting with 60263 is one. A code of 0 or
// below is never a failure.
bool isFailure(const VolumeProcedure& what, int code)
{
    return code > 0 && code != kNotAFailure && !(what.ageing && code == kAlreadyAged);
}

template <class Statement>
int runVolumeProcedure(ZQMMDBSnapInfo& facade, SMVolSnapInfo* set, DBtran* tran, const VolumeProcedure& what)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    if (set == nullptr)
        return zqNullArgument(facade, "set");
    const long long jobId = set->getJobId();
    Statement statement(tran);
    int failures = 0;
    // Whether this call has written a failure of its own into the facade;
    // until it has, the facade may hold an earlier call's.
    bool recorded = false;
    // A volume the set hands in with an error: its code, with its text.
    const auto volumeInError = [&](const SMVolumeInfo& volume) {
        facade.setErrorCode(volume.getErrorCode());
        facade.setErrorString("SMVolumeId [" + std::to_string(volume.getSMVolumeId()) + "] " +
                              (what.ageing ? "cannot be aged" : "cannot be deleted from the database") + ": " +
                              (volume.getErrorString().empty() ? "it is in error" : volume.getErrorString()));
        recorded = true;
    };
    std::string request = std::string("<") + what.root + ">";
    for (auto volume = set->volumeListBegin(); volume != set->volumeListEnd(); ++volume) {
        const int pruneFlags = volume->getPruneFlags();
        // When ageing, volumes with prune flags 3 to 6 are left out of the request, neither aged
        // nor counted.
        if (what.ageing && pruneFlags >= 3 && pruneFlags <= 6)
            continue;
        if (volume->getErrorCode() > 0) {
            if (what.ageing) {
                debug.DebugMM(1, 0, what.tag, jobId, -1, "SMVolumeId [%d]: Volume cannot be aged. Error [%d]: %s",
                              volume->getSMVolumeId(), volume->getErrorCode(), volume->getErrorString().c_str());
                // With any other op source, one volume in error fails the whole set before the
                // procedure is run.
                if (set->getOpSource() != kOpSourceHandsAllOn) {
                    volumeInError(*volume);
                    facade.setStatusAndError(set, what.failedCode);
                    return facade.m_errorCode;
                }
            } else {
                debug.DebugMM(1, 0, what.tag, jobId, -1,
                              "SMVolumeId [%d]: Volume cannot be deleted from DB. ZQMA Error [%d]: %s",
                              volume->getSMVolumeId(), volume->getErrorCode(), volume->getErrorString().c_str());
                // When deleting, a volume in error is counted and left out of the request. The
                // facade keeps the last such volume's code and text.
                volumeInError(*volume);
                ++failures;
                continue;
            }
        }
        request += "<SMVolumeId>" + std::to_string(volume->getSMVolumeId()) + "</SMVolumeId>";
    }
    request += std::string("</") + what.root + ">";
    debug.DebugMM(3, 0, what.tag, jobId, -1,
                  what.ageing ? "XML Input to archPruneSnapArchiveFiles: [%s]"
                              : "XML Input to archDeleteSnapArchiveFiles: [%s]",
                  request.c_str());

    statement.setValues(request.c_str());
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&statement, &counter)) == 0) {
        const auto& row = *statement.getDataPtr();
        if (!isFailure(what, row.MMErrCode))
            continue;
        // A failing row with no volume id is the request's failure: its code goes into the facade,
        // with a fallback text when the row has none.
        if (row.SMVolumeId < 1) {
            facade.setErrorCode(row.MMErrCode);
            facade.setErrorString(row.retStr[0] != '\0' ? row.retStr : "The procedure failed the request.");
            recorded = true;
            ++failures;
            continue;
        }
        debug.DebugMM(1, 0, what.tag, jobId, -1, what.volumeFailed, row.SMVolumeId, row.MMErrCode, row.retStr);
        // The code is given to every volume with that id and counted once per match. A row whose
        // id matches no volume is not counted.
        for (auto volume = set->volumeListBegin(); volume != set->volumeListEnd(); ++volume) {
            if (volume->getSMVolumeId() != row.SMVolumeId)
                continue;
            volume->setErrorCode(row.MMErrCode);
            volume->setErrorString(row.retStr);
            ++failures;
        }
    }
    // 100 is the end of the rows. Any other code fails the whole set with the operation's code,
    // whatever the volumes hold.
    if (rc != 100) {
        const char* text = statement.getErrorStr(rc);
        debug.DebugMM(1, 0, what.tag, jobId, -1, what.procedureFailed, rc, text);
        facade.setErrorCode(what.failedCode);
        facade.setErrorString(text);
        facade.setStatusAndError(set, what.failedCode);
        return facade.m_errorCode;
    }
    if (failures == 0)
        return 0;
    // Only volumes of the set failed (their codes are in the set): the set's
    // failure is this call's, whatever an earlier call left in the facade.
    if (!recorded)
        zqsnap::setFailed(facade, *set, what.failedCode,
                          std::string("the procedure ") + (what.ageing ? "could not age " : "could not delete ") +
                              std::to_string(failures) + " of the set's volumes (their codes are in the set)");
    else
        facade.setStatusAndError(set, what.failedCode);
    return facade.m_errorCode;
}

} // namespace

int ZQMMDBSnapInfo::ageVolumes(SMVolSnapInfo* set, DBtran* tran)
{
    // Ageing runs archPruneSnapArchiveFiles through its statement class.
    return runVolumeProcedure<ArchPruneSnapArchiveFiles>(*this, set, tran, kAgeing);
}

int ZQMMDBSnapInfo::deleteVolumes(SMVolSnapInfo* set, DBtran* tran)
{
    // Deleting runs archDeleteSnapArchiveFiles through its statement class.
    return runVolumeProcedure<ArchDeleteSnapArchiveFiles>(*this, set, tran, kDeleting);
}
