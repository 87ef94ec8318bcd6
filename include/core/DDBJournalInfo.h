/// \file
/// Journal record of one deduplication database partition: the values a
/// client exchanges with the deduplication store facade as JSON
/// (ZQMMDBbase::parseDDBJournalInfo / createDDBJournalInfo).
///
/// An empty text or a zero number means "not given". Each text holds at most
/// DDB_JOURNAL_TEXT_LEN - 1 bytes and its terminator.
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

enum { DDB_JOURNAL_TEXT_LEN = 128 };

struct DDBJournalInfo_t {
    char StartSeq[DDB_JOURNAL_TEXT_LEN];
    char EndSeq[DDB_JOURNAL_TEXT_LEN];
    char ReconSnapSeq[DDB_JOURNAL_TEXT_LEN];
    char OldestSnapSeq[DDB_JOURNAL_TEXT_LEN];
    uint64_t PrimaryId;
    uint64_t SetExtFlags;
    uint64_t UnSetExtFlags;
    uint64_t ZeroRefBatch;
    int32_t MaxAFPerSecFile;
    uint64_t MarkNSweepOpInterval;
    int32_t DoNotRefBeforeTime;
    uint64_t MnSOpRunTime;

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
