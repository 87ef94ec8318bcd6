/*
 * Reads Centera info and access-node rows into newly allocated message arrays for responses, and
 * releases them again. readCenteras and readAccessNodes both go through readIntoArray. In
 * readIntoArray, the begin callback allocates one array for the row count the table announces, and
 * the each callback copies each row into its slot. A failure leaves the error in the facade, is
 * logged under the caller's tag, and returns -1. The get methods fill a response's list and count,
 * and the matching free methods delete[] them and release the response header. The 70 variants
 * fill the configuration response, whose centeraList and accessNodeList freeInfoForLDConfig
 * releases.
 */
#include "facades/ZQMMDBCentera.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/drives/MMCenteraAccessNodeDB.h"
#include "tables/drives/MMCenteraInfoDB.h"

#include <memory>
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

void copyAccessNode(MMCenteraAccessNodeInfoMsg& entry, const MMCenteraAccessNode_t& row)
{
    entry.accessNodeId = row.AccessNodeId;
    zqstrcpy(entry.accessNodeText, row.AccessNodeText); // a longer text is cut to the field
    // The entry's value field carries the row's Centera id.
    entry.accessNodeValue = row.CenteraId;
}

} // namespace

ZQMMDBCentera::ZQMMDBCentera() = default;

ZQMMDBCentera::~ZQMMDBCentera() = default;

namespace {

// Both codes are nonzero and distinct, so callers can tell which failure to log. Any readList
// result of 2 is taken as an allocation failure, because that is what begin returns.
constexpr int kReadFailed = 1;
constexpr int kNoMemory = 2;

// Reads the table's list into a new array of one zeroed entry per row (no
// row: an array of no entries), made once at the number of rows and filled as
// they arrive. 0; kReadFailed with the table's code and text in the facade;
// kNoMemory with 105 in the facade.
template <class Table, class Row, class Entry, class ReadList, class Copy>
int readIntoArray(MMS2BaseError& facade, MMDebug& debug, Entry*& list, std::uint32_t& count, ReadList readList,
                  Copy copy)
{
    Table table(debug);
    std::unique_ptr<Entry[]> built;
    std::size_t filled = 0;
    const MMListBegin begin = [&](int rows) {
        // The trailing () zeroes every entry. A count of 0 or less allocates a zero-length array,
        // which is still non-null, so the caller gets a non-null list with count 0.
        built.reset(new (std::nothrow) Entry[rows > 0 ? static_cast<std::size_t>(rows) : 0u]());
        return built ? 0 : kNoMemory;
    };
    const MMListEach<Row> each = [&](int index, const Row& row) {
        copy(built[static_cast<std::size_t>(index)], row);
        // filled is one past the last index seen. Rows at indexes 0, 1 and 2 give a count of 3.
        filled = static_cast<std::size_t>(index) + 1;
        return 0;
    };
    const int rc = readList(table, begin, each);
    if (rc == kNoMemory) {
        facade.setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the list");
        return kNoMemory;
    }
    if (rc != 0) {
        zqPassError(facade, table);
        return kReadFailed;
    }
    // list and count are set only on success. On failure the unique_ptr frees the partly filled
    // array, and list and count keep their old values.
    list = built.release();
    count = static_cast<std::uint32_t>(filled);
    return 0;
}

} // namespace

int ZQMMDBCentera::readCenteras(MMCenteraInfoMsg*& list, std::uint32_t& count, const char* tag)
{
    const int rc = readIntoArray<MMCenteraInfoDB, MMCenteraInfo_t>(
        *this, m_debug, list, count,
        [](MMCenteraInfoDB& t, const MMListBegin& begin, const MMListEach<MMCenteraInfo_t>& each) {
            return t.getCountedList(begin, each);
        },
        copyCentera);
    // m_errorCode and m_errorString hold the table's code and text, copied in by zqPassError.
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
        [centeraId](MMCenteraAccessNodeDB& t, const MMListBegin& begin, const MMListEach<MMCenteraAccessNode_t>& each) {
            return t.getCountedList(centeraId, begin, each);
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
    // With no list, only the header is released and numCenteras is left as it is.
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
    // This uses the same tag as getCenteraList, so its log lines read the same.
    return readCenteras(resp.centeraList, resp.numCenteras, "ZQMMDBCentera::getCenteraList");
}

int ZQMMDBCentera::getAccessNodeList70(MMGetInfoForLDConfig70Resp& resp)
{
    // The access nodes are asked for with Centera id 0.
    return readAccessNodes(0, resp.accessNodeList, resp.numAccessNodes, "ZQMMDBCentera::getAccessNodeList70");
}
