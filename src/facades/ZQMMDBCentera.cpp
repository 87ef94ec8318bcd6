/*
 * Reads the Centera info table and the Centera access node table into the arrays of list
 * responses, and frees those arrays again. Both reads go through readIntoArray, which opens a
 * table object on the facade's debug log, reads the rows and copies each one into a zeroed message
 * entry. It then hands the array and its count to the response. readCenteras and readAccessNodes
 * add a log line under the caller's tag and turn the result into 0 or -1. The free operations
 * delete the arrays with delete[], clear their counts and then free the response header's status.
 */
#include "facades/ZQMMDBCentera.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMCenteraAccessNodeDB.h"
#include "tables/MMCenteraInfoDB.h"

#include <new>

namespace {

// Error lines name this file as the source.
constexpr char kSource[] = "ZQMMDBCentera";

// A 64-bit value stored as its first (upper) and second (lower) half.
std::int64_t joinHalves(int first, int second)
{
    long long value = 0;
    longToDlongDB(value, static_cast<long>(first), static_cast<long>(second));
    return static_cast<std::int64_t>(value);
}

// The ids and number are copied as they are and the texts through zqstrcpy; each 64-bit value is
// joined from its two halves.
void copyCentera(MMCenteraInfoMsg& entry, const MMCenteraInfo_t& row)
{
    entry.centeraId = row.CenteraId;
    zqstrcpy(entry.centeraText1, row.centeraText1);
    zqstrcpy(entry.centeraText2, row.centeraText2);
    zqstrcpy(entry.centeraText3, row.centeraText3);
    zqstrcpy(entry.centeraText4, row.centeraText4);
    entry.centeraValue1 = joinHalves(row.centeraValue1First, row.centeraValue1Second);
    entry.centeraValue2 = joinHalves(row.centeraValue2First, row.centeraValue2Second);
    zqstrcpy(entry.centeraText5, row.centeraText5);
    entry.centeraNumber = row.centeraNumber;
}

// The entry's value field takes the row's CenteraId, the centera the access node belongs to.
void copyAccessNode(MMCenteraAccessNodeInfoMsg& entry, const MMCenteraAccessNode_t& row)
{
    entry.accessNodeId = row.AccessNodeId;
    zqstrcpy(entry.accessNodeText, row.AccessNodeText); // a longer text is cut to the field
    entry.accessNodeValue = row.CenteraId;
}

} // namespace

ZQMMDBCentera::ZQMMDBCentera() = default;

ZQMMDBCentera::~ZQMMDBCentera() = default;

namespace {

// Results of readIntoArray besides 0; the readers turn both into -1.
constexpr int kReadFailed = 1;
constexpr int kNoMemory = 2;

// Reads the table's list into a new array of one zeroed entry per row (no
// row: an array of no entries). 0; kReadFailed with the table's code and text
// in the facade; kNoMemory with 105 in the facade.
template <class Table, class Row, class Entry, class ReadList, class Copy>
int readIntoArray(MMS2BaseError& facade, MMDebug& debug, Entry*& list, std::uint32_t& count, ReadList readList,
                  Copy copy)
{
    Table table(debug);
    Row* rows = nullptr;
    int numRows = 0;
    // A failed read still frees whatever rows it gave. MM_DB_NO_ROW is not a failure and leads to
    // an empty list; any other error passes the table's code and text up.
    if (readList(table, rows, numRows) != 0) {
        Table::DeleteList(rows, __FILE__, __LINE__);
        if (table.getDBError() != MM_DB_NO_ROW) {
            zqPassError(facade, table);
            return kReadFailed;
        }
        numRows = 0; // no row: no entry
    }
    const std::size_t n = numRows > 0 ? static_cast<std::size_t>(numRows) : 0u;
    // The () zeroes each entry, so any field a copy leaves unset reads as zero. With no row this
    // is a zero-length array, still a pointer that the free operations delete.
    Entry* built = new (std::nothrow) Entry[n]();
    if (built == nullptr) {
        Table::DeleteList(rows, __FILE__, __LINE__);
        facade.setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the list");
        return kNoMemory;
    }
    for (std::size_t i = 0; i < n; ++i)
        copy(built[i], rows[i]);
    Table::DeleteList(rows, __FILE__, __LINE__);
    // list and count are written only here, so a failed read leaves the response's fields as they
    // were.
    list = built;
    count = static_cast<std::uint32_t>(n);
    return 0;
}

} // namespace

int ZQMMDBCentera::readCenteras(MMCenteraInfoMsg*& list, std::uint32_t& count, const char* tag)
{
    const int rc = readIntoArray<MMCenteraInfoDB, MMCenteraInfo_t>(
        *this, m_debug, list, count,
        [](MMCenteraInfoDB& t, MMCenteraInfo_t*& rows, int& n) { return t.getList(rows, n, nullptr); }, copyCentera);
    // The code and text logged here are the table's, copied into the facade by zqPassError.
    if (rc == kReadFailed)
        m_debug.Error(tag, ":%s:%d: Failed to Get Centera Info List due to error %d, string: %s", kSource, __LINE__,
                      m_errorCode, m_errorString);
    else if (rc == kNoMemory)
        m_debug.Error(tag, ":%s:%d: Failed to allocate memory for the Centera Info List", kSource, __LINE__);
    return rc == 0 ? 0 : -1;
}

int ZQMMDBCentera::readAccessNodes(int centeraId, MMCenteraAccessNodeInfoMsg*& list, std::uint32_t& count,
                                   const char* tag)
{
    const int rc = readIntoArray<MMCenteraAccessNodeDB, MMCenteraAccessNode_t>(
        *this, m_debug, list, count,
        [centeraId](MMCenteraAccessNodeDB& t, MMCenteraAccessNode_t*& rows, int& n) {
            // A positive id lists only that centera's access nodes; 0 or a negative id lists all
            // of them.
            return centeraId > 0 ? t.getList(centeraId, rows, n, nullptr) : t.getList(rows, n, nullptr);
        },
        copyAccessNode);
    if (rc == kReadFailed)
        m_debug.Error(tag, ":%s:%d: Failed to Get Access Node List due to error %d, string: %s", kSource, __LINE__,
                      m_errorCode, m_errorString);
    else if (rc == kNoMemory)
        m_debug.Error(tag, ":%s:%d: Failed to allocate memory for the Access Node List", kSource, __LINE__);
    return rc == 0 ? 0 : -1;
}

int ZQMMDBCentera::getCenteraList(MMGetCenteraListResp& resp)
{
    return readCenteras(resp.centeraList, resp.numCenteras, "ZQMMDBCentera::getCenteraList");
}

void ZQMMDBCentera::freeCenteraList(MMGetCenteraListResp& resp)
{
    // Resetting the pointer and count lets a second call pass over the array.
    if (resp.centeraList != nullptr) {
        delete[] resp.centeraList;
        resp.centeraList = nullptr;
        resp.numCenteras = 0;
    }
    freeResponseStatus(resp.respHdr);
}

int ZQMMDBCentera::getAccessNodeList(const MMGetCenteraAccessNodeListReq& req, MMGetCenteraAccessNodeListResp& resp)
{
    return readAccessNodes(req.centeraId, resp.accessNodeList, resp.numAccessNodes, "ZQMMDBCentera::getAccessNodeList");
}

void ZQMMDBCentera::freeAccessNodeList(MMGetCenteraAccessNodeListResp& resp)
{
    if (resp.accessNodeList != nullptr) {
        delete[] resp.accessNodeList;
        resp.accessNodeList = nullptr;
        resp.numAccessNodes = 0;
    }
    freeResponseStatus(resp.respHdr);
}

int ZQMMDBCentera::getCenteraList70(MMGetInfoForLDConfig70Resp& resp)
{
    // Log lines here carry getCenteraList's tag.
    return readCenteras(resp.centeraList, resp.numCenteras, "ZQMMDBCentera::getCenteraList");
}

int ZQMMDBCentera::getAccessNodeList70(MMGetInfoForLDConfig70Resp& resp)
{
    // Id 0 lists the access nodes of every centera.
    return readAccessNodes(0, resp.accessNodeList, resp.numAccessNodes, "ZQMMDBCentera::getAccessNodeList70");
}
