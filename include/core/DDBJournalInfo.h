/// \file
/// Journal record of one deduplication database partition: the values a
/// client exchanges with the deduplication store facade as JSON
/// (ZQMMDBbase::parseDDBJournalInfo / createDDBJournalInfo).
///
/// An empty text or a zero number means "not given". Each text holds at most
/// DDB_JOURNAL_TEXT_LEN - 1 bytes and its terminator. Each field is the JSON
/// member of the same name. A request's "Set" values are stored into the
/// sub-store's row (IdxSIDBSubStore) or its properties (MMEntityProp) by
/// ZQMMDBIdxSIDBStoreInfo::updateDDBInfo; a response carries the values its
/// "Get" names asked for.
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Size of each text field of the record, terminator included.
enum { DDB_JOURNAL_TEXT_LEN = 128 };

/// Journal values of one deduplication database partition (one sub-store).
struct DDBJournalInfo_t {
    /// First log sequence of the partition (column StartLogSeq). A stored
    /// value also becomes the snapshot log sequence while that is empty.
    char StartSeq[DDB_JOURNAL_TEXT_LEN];
    char EndSeq[DDB_JOURNAL_TEXT_LEN]; ///< last log sequence of the partition (column LogSeq)
    /// Snapshot log sequence of the partition (column SnapLogSeq); only
    /// answered, never read from a request.
    char ReconSnapSeq[DDB_JOURNAL_TEXT_LEN];
    /// Snapshot log sequence of the partition's oldest backup (by snapshot
    /// time; empty when it has none). Read from a request but not stored.
    char OldestSnapSeq[DDB_JOURNAL_TEXT_LEN];
    /// Highest primary id of the partition (column PrimaryId). Stored only when
    /// higher than the stored one, the sub-store's status is 0 and the store is
    /// not in maintenance (or in one of the maintenance reasons that allow it).
    uint64_t PrimaryId;
    /// In a request the extended flag bits to set (column ExtendedFlags; bit
    /// value 4 also clears the sub-store's snapshot information and notes the
    /// time); in a response the whole extended flags.
    uint64_t SetExtFlags;
    uint64_t UnSetExtFlags; ///< extended flag bits to clear; never part of a response
    uint64_t ZeroRefBatch;  ///< zero-reference batch number of the partition (column ZeroRefBatch)
    /// Most archive files per secondary file (column MaxNumOfAFsInSecFile);
    /// below 1 means not given.
    int32_t MaxAFPerSecFile;
    /// The store's mark-and-sweep operation window (store property
    /// DDBMarkAndSweepOpTime); only answered, never read from a request.
    uint64_t MarkNSweepOpInterval;
    /// The store's do-not-reference-before time (store property
    /// DDBDoNotRefBeforeTime); only answered, and only when above 0.
    int32_t DoNotRefBeforeTime;
    uint64_t MnSOpRunTime; ///< last mark-and-sweep run time of the partition (sub-store property DDBMSRunTime)

    /// Every text empty and every number 0: nothing given.
    DDBJournalInfo_t()
        : PrimaryId(0), SetExtFlags(0), UnSetExtFlags(0), ZeroRefBatch(0), MaxAFPerSecFile(0), MarkNSweepOpInterval(0),
          DoNotRefBeforeTime(0), MnSOpRunTime(0)
    {
        StartSeq[0] = '\0';
        EndSeq[0] = '\0';
        ReconSnapSeq[0] = '\0';
        OldestSnapSeq[0] = '\0';
    }
};

ZQMMDB_API_END
