/// @file
/// Archive manager interface: the questions the media manager asks the
/// archive manager's side of the database. Built on its own (default
/// constructor); an error holder like every table object.
///
/// The answers come from the table ArMgrCoreMAOverride (one row per library
/// and media agent client name); jobs marked bad on a copy go into the table
/// ArchJobBadOnCopy.
#pragma once

#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace zq_detail {
/// Holds the object's own logger, built before the table base that uses it.
struct ArMgrOwnDebug {
    MMDebug m_ownDebug; ///< The logger of the object.
};
} // namespace zq_detail

/// The archive manager's answers to the media manager (see the file's
/// description); logs through a logger of its own.
class ArMgrDBInterface : private zq_detail::ArMgrOwnDebug, public MMTableBase {
public:
    /// An interface with its own logger and no error.
    ArMgrDBInterface() : MMTableBase(m_ownDebug) { }

    /// Whether the core media agent override applies to a media agent's
    /// access to a library. Both flags are set false first; with an answer
    /// they hold the stored flags (no stored answer: both false). copyId and
    /// jobId are accepted for the services' signature; the answer is kept per
    /// library and media agent here. 0 when answered; -1 on a database
    /// failure or a null name (flags false, error in this object).
    int isCoreMAOverrideApplicable(int copyId, long long jobId, int libraryId, bool& overrideApplicable,
                                   bool& clientIsCoreMA, const char* mediaAgentName, DBtran* tran = nullptr);
    /// Marks job jobId of deployment kelVaneId bad on copy copyId, in tran
    /// (a job marked before stays marked). reserved is kept for the
    /// services' signature. 0; -1 for an id below 1 or a database failure.
    int markJobBadOnCopy(int jobId, int kelVaneId, int copyId, DBtran* tran, int reserved);
};

ZQMMDB_API_END
