#include "tables/SMTableBase.h"

#include "db/ZQDBDataType.h"
#include "sys/ZqString.h"

#include <cstring>

namespace {

// Field i of the live row is field i + 1 of the history row (after the time
// of the delete); numbers and texts are copied, a heap text handed over (the
// history row's old one freed, wiped first when its column is secret).
void moveToHistoryRow(const ZqRowLayout& live, const ZqRowLayout& history, void* liveRow, void* historyRow)
{
    char* from = static_cast<char*>(liveRow);
    char* to = static_cast<char*>(historyRow);
    for (int i = 0; i < live.count && i + 1 < history.count; ++i) {
        const ZqRowField& src = live.fields[i];
        const ZqRowField& dst = history.fields[i + 1];
        if (src.kind != dst.kind)
            continue;
        switch (src.kind) {
        case ZqFieldKind::Int32:
        case ZqFieldKind::Float32: std::memcpy(to + dst.offset, from + src.offset, 4); break;
        case ZqFieldKind::Int64: std::memcpy(to + dst.offset, from + src.offset, 8); break;
        case ZqFieldKind::DateTime: std::memcpy(to + dst.offset, from + src.offset, sizeof(DB_DATETIME)); break;
        case ZqFieldKind::FixedText:
            if (src.width == dst.width)
                std::memcpy(to + dst.offset, from + src.offset, static_cast<std::size_t>(src.width));
            break;
        case ZqFieldKind::HeapText: {
            char* text = nullptr;
            char* old = nullptr;
            std::memcpy(&text, from + src.offset, sizeof text);
            std::memcpy(&old, to + dst.offset, sizeof old);
            if (dst.secret)
                zqWipeAndDelete(old);
            else
                delete[] old;
            std::memcpy(to + dst.offset, &text, sizeof text);
            text = nullptr;
            std::memcpy(from + src.offset, &text, sizeof text);
            break;
        }
        }
    }
}

void stampNow(DB_DATETIME& when)
{
    const std::time_t t = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&t, &parts);
    when.year = static_cast<std::int16_t>(parts.tm_year + 1900);
    when.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
    when.day = static_cast<std::uint16_t>(parts.tm_mday);
    when.hour = static_cast<std::uint16_t>(parts.tm_hour);
    when.minute = static_cast<std::uint16_t>(parts.tm_min);
    when.second = static_cast<std::uint16_t>(parts.tm_sec);
    when.fraction = 0;
}

} // namespace

int SMTableBase::deleteToHistory(const ZqRowLayout& live, const ZqRowLayout& history, const char* keyColumn, int id,
                                 void* liveRow, void* historyRow, const char* operation, DBtran* tran)
{
    // The history row and the delete go together or not at all: a unit of
    // its own, inside the caller's transaction (tran, or one open on the
    // thread) a savepoint whose failure undoes this delete only and leaves
    // the caller's transaction alive; else a transaction of its own. The row
    // is read inside it, so what the history keeps is what is deleted. A
    // failure below rolls it back as own goes. In a transaction its owner
    // rolls back whole on any failure (a whole-set delete) the statements
    // run on it directly: a failure of theirs is undone with the rest.
    DBtran own(false);
    DBtran* work = tran;
    const bool ownUnit = tran == nullptr || !tran->isWholeOrNothing();
    if (ownUnit) {
        if (const int rc = own.startUnit(tran); rc != 0)
            return unitFailed(own, rc, operation);
        work = &own;
    }
    if (readKeyedRow(live, liveRow, keyColumn, id, operation, work) != 0) {
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        resetError();
        return 0;
    }
    moveToHistoryRow(live, history, liveRow, historyRow);
    stampNow(*reinterpret_cast<DB_DATETIME*>(static_cast<char*>(historyRow) + history.fields[0].offset));
    {
        // A history row of the same id left by an earlier attempt is replaced.
        MMRowStatement keep(history, historyRow, work);
        int rc = keep.rowReplace();
        if (rc != 0)
            return dbFailed(keep, rc, operation);
        MMRowStatement gone(live, nullptr, work);
        rc = gone.setWhere("%s = %d", keyColumn, id);
        if (rc != 0)
            return whereFailed(gone, rc, operation);
        rc = gone.rowDelete();
        if (rc != 0)
            return dbFailed(gone, rc, operation);
    }
    if (!ownUnit)
        return 0;
    if (const int rc = own.commitTran(); rc != 0)
        return unitFailed(own, rc, operation);
    return 0;
}
