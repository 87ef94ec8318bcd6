// Moving the media of de-configured libraries into another library and one
// of its spare media groups.
#include "facades/ZQMMDBMediaInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMMediaDB.h"
#include "tables/libraries/MMLibraryDB.h"

#include <map>

namespace {

// One tag is used for every log of the move, including those from the refuse lambda.
const char kTag[] = "ZQMMDBMediaInfo::moveMediaBetweenLibraries";

// Compared with LibraryTypeId: the source and every medium's library must have the first value,
// and the destination must not have the second.
constexpr int kLibraryDeconfigured = 9;
constexpr int kLibraryDisk = 3;

// Codes passed to setError by refuse; the second also makes the log name the spare group.
constexpr int kErrMoveRefused = 265;
constexpr int kErrNoSpareGroup = 404;

const char kNotDeconfigured[] = "Cannot move media due to source library is not a de-configured library.";
const char kDestinationDisk[] = "Cannot move media due to destination library is a magnetice library.";
const char kNoSpareGroup[] = "Cannot move media due to destination spare group is not given.";

} // namespace

// Checks the ids, reads the first medium and both libraries, refuses bad library types or a
// missing spare group, checks the libraries of the other media, and only then moves every medium
// in one unit. Only the unit uses tran; all reads before it run without a transaction.
int ZQMMDBMediaInfo::moveMediaBetweenLibraries(std::list<std::uint64_t> mediaIds, int destLibraryId,
                                               int destSpareGroupId, DBtran* tran)
{
    // An empty list is refused before any read, with MM_ERR_BAD_ARGUMENT.
    if (mediaIds.empty()) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "no media given");
        m_debug.Error(kTag, ":%s:%d: Failed to move media to library id %d: no media given", ZQ_FILE, __LINE__,
                      destLibraryId);
        return -1;
    }
    // Every id is checked before anything is read: one wider than the media
    // table's 32 bits would name another medium once cut.
    std::list<int> ids;
    for (const std::uint64_t id : mediaIds) {
        if (zqRefuseWideId(*this, id, "media id")) {
            m_debug.Error(kTag, ":%s:%d: Failed to move media to library id %d: %s", ZQ_FILE, __LINE__, destLibraryId,
                          m_errorString);
            return -1;
        }
        // List order and any duplicate ids are kept, so a duplicate is moved twice within the
        // unit.
        ids.push_back(static_cast<int>(id));
    }

    // The first medium names the source library.
    MMMediaDB media(m_debug);
    MMMedia_t first;
    // Only this first medium decides the source library; the others are checked against the
    // de-configured rule further down, not against this library.
    if (media.getInfo(ids.front(), first) != 0)
        return zqTableFailed(*this, m_debug, media, kTag,
                             ":%s:%d: Failed to retrieve Media Info for media id %d, due to error %d, string %s",
                             ZQ_FILE, __LINE__, ids.front());
    MMLibraryDB libraries(m_debug);
    MMLibrary_t source;
    MMLibrary_t destination;
    if (libraries.getInfo(first.LibraryId, source) != 0)
        return zqTableFailed(*this, m_debug, libraries, kTag,
                             ":%s:%d: Failed to retrieve Library Info for library id %d, due to error %d, string %s",
                             ZQ_FILE, __LINE__, first.LibraryId);
    if (libraries.getInfo(destLibraryId, destination) != 0)
        return zqTableFailed(*this, m_debug, libraries, kTag,
                             ":%s:%d: Failed to retrieve Library Info for library id %d, due to error %d, string %s",
                             ZQ_FILE, __LINE__, destLibraryId);

    // Sets the code and text, clears m_bDBError so the refusal is not marked as a database error,
    // logs it, and returns -1. sourceName is the library whose name appears in the log: the
    // source, or the library of a later medium that failed the check.
    auto refuse = [&](const char* sourceName, int code, const char* text) {
        setError(code, text);
        m_bDBError = false;
        if (code == kErrNoSpareGroup)
            m_debug.Error(kTag,
                          ":%s:%d: Failed to move media from library id [%s] to [%s] in spare group [%d], due to "
                          "error [%d], string [%s]",
                          ZQ_FILE, __LINE__, sourceName, destination.LibraryName, destSpareGroupId, code, text);
        else
            m_debug.Error(kTag,
                          ":%s:%d: Failed to move media from library id [%s] to [%s], due to error [%d], string [%s]",
                          ZQ_FILE, __LINE__, sourceName, destination.LibraryName, code, text);
        return -1;
    };
    // The checks run in this order, so a source that is not de-configured together with spare
    // group 0 reports 265, not 404.
    if (source.LibraryTypeId != kLibraryDeconfigured)
        return refuse(source.LibraryName, kErrMoveRefused, kNotDeconfigured);
    if (destination.LibraryTypeId == kLibraryDisk)
        return refuse(source.LibraryName, kErrMoveRefused, kDestinationDisk);
    if (destSpareGroupId == 0)
        return refuse(source.LibraryName, kErrNoSpareGroup, kNoSpareGroup);

    // Every other medium must lie in a de-configured library too; each
    // library is read once. A medium that does not exist fails the move
    // below.
    if (ids.size() > 1) {
        // The list read includes the first medium again; its library is skipped by the map below.
        MMTableList<MMMedia_t> all;
        if (media.getListByIds(ids, all.list, all.count) != 0)
            return zqTableFailed(*this, m_debug, media, kTag,
                                 ":%s:%d: Failed to retrieve Media Info for media id %d, due to error %d, string %s",
                                 ZQ_FILE, __LINE__, ids.front());
        // The map is seeded with the source library, so that library is not read twice; only
        // whether a key is present matters.
        std::map<int, bool> checked {{source.LibraryId, true}};
        for (const MMMedia_t& medium : all) {
            if (checked.count(medium.LibraryId) != 0)
                continue;
            MMLibrary_t library;
            if (libraries.getInfo(medium.LibraryId, library) != 0)
                return zqTableFailed(
                    *this, m_debug, libraries, kTag,
                    ":%s:%d: Failed to retrieve Library Info for library id %d, due to error %d, string %s", ZQ_FILE,
                    __LINE__, medium.LibraryId);
            // The refusal names the offending library, not the source library read from the first
            // medium.
            if (library.LibraryTypeId != kLibraryDeconfigured)
                return refuse(library.LibraryName, kErrMoveRefused, kNotDeconfigured);
            checked[medium.LibraryId] = true;
        }
    }

    // One unit of its own: inside the caller's transaction when one is
    // given, so a failed move undoes its own changes only.
    ZqUnit unit(tran);
    // The lambda only logs. A nonzero start returns -1 without this method setting an error
    // itself.
    if (unit.start(*this, [&] {
            m_debug.Error(kTag, ":%s:%d, Failed to start transaction, error %d:%s", ZQ_FILE, __LINE__,
                          MM_ERR_TRAN_NOT_STARTED, m_errorString);
        }) != 0)
        return -1;
    // Media are updated in list order inside unit.get(), and the first failure ends the loop.
    for (const int id : ids) {
        // A failure: the unit is rolled back as it goes.
        if (media.resetLibraryAndSpareGrp(id, destLibraryId, destSpareGroupId, unit.get()) != 0)
            return zqTableFailed(*this, m_debug, media, kTag,
                                 ":%s:%d: Failed to move Media for media id %d, due to error %d, string %s", ZQ_FILE,
                                 __LINE__, id);
    }
    // A nonzero commit sets MM_ERR_COMMIT, with the text unit.errorText gives for that result.
    const int rc = unit.commit();
    if (rc != 0) {
        // Nothing was moved: never report the move as done.
        zqSetCode(*this, MM_ERR_COMMIT, true, unit.errorText(rc));
        m_debug.Error(kTag, ":%s:%d: Failed to commit the move of media to library id %d, error [%d]", ZQ_FILE,
                      __LINE__, destLibraryId, rc);
        return -1;
    }
    return 0;
}
