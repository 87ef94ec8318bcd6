// zq_SMGetCordSnapMetadata(request, reserved, text), the body of procedure
// MM_SMGetCordSnapMetadata: the metadata of one type that the coordinator
// mount of a mount job holds for its mount snaps.
//
// The request is the document the snapshot facade builds,
// <MM_SMGetCordSnapMetadata><MountJobId> n </MountJobId>
// <MetadataType> n </MetadataType></MM_SMGetCordSnapMetadata> (blanks around
// the numbers allowed); it is read here and its numbers are bound. The
// coordinator mounts first: for each source snap its mount is the job's
// mount snap of the lowest id. Rows: one per metadata item of that type on
// those mount snaps (reference type 12), ascending by source snap and item,
// the text taken out of the metadata envelope; a request that is not such a
// document gives one row with code 103 and the reason.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

bool readNumber(pugi::xml_node root, const char* name, long long& value, std::string& reason)
{
    const pugi::xml_node element = root.child(name);
    std::string text = element ? element.child_value() : "";
    const std::string::size_type first = text.find_first_not_of(" \t\r\n");
    const std::string::size_type last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (!element || !routineWholeNumber(text.c_str(), value)) {
        reason = std::string("<") + name + "> is missing or not a number";
        return false;
    }
    return true;
}

bool readRequest(const std::string& xml, long long& jobId, long long& type, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMGetCordSnapMetadata", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        if (name != "MountJobId" && name != "MetadataType") {
            reason = "<" + name + "> is not an element of the request";
            return false;
        }
    }
    return readNumber(root, "MountJobId", jobId, reason) && readNumber(root, "MetadataType", type, reason);
}

// The text out of the envelope the metadata table keeps it in.
std::string unwrap(std::string text)
{
    static const std::string kCdataHead = "<SMMetaDataInfo><![CDATA[";
    static const std::string kCdataTail = "]]></SMMetaDataInfo>";
    static const std::string kHead = "<SMMetaDataInfo>";
    static const std::string kTail = "</SMMetaDataInfo>";
    auto wrapped = [&text](const std::string& head, const std::string& tail) {
        return text.size() >= head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (wrapped(kCdataHead, kCdataTail))
        return text.substr(kCdataHead.size(), text.size() - kCdataHead.size() - kCdataTail.size());
    if (wrapped(kHead, kTail))
        return text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
    return text;
}

int getCordSnapMetadata(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    long long jobId = 0;
    long long type = 0;
    std::string reason;
    if (!readRequest(xml, jobId, type, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(0), Param::null(),
                                 Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    return forEachRoutineStatementRow(
        conn,
        "SELECT md.MetaDataId, ms.SMMountSnapId, ms.SMSnapId, md.MetaData "
        "FROM SMMountSnap ms JOIN SMMetaData md "
        "ON md.RefId = ms.SMMountSnapId AND md.RefType = 12 AND md.MetaDataType = ?2 "
        "WHERE ms.ReserveField4 = ?1 AND ms.SMMountSnapId = (SELECT MIN(c.SMMountSnapId) FROM SMMountSnap c "
        "WHERE c.ReserveField4 = ?1 AND c.SMSnapId = ms.SMSnapId) "
        "ORDER BY ms.SMSnapId, md.MetaDataId",
        {Param::integer(jobId), Param::integer(type)}, error, [&rows](const BackendStmt& st) {
            Param text = Param::null();
            if (st.columnType(3) != ColumnType::Null) {
                std::size_t length = 0;
                const char* value = st.columnText(3, &length);
                text = Param::text(unwrap(value != nullptr ? std::string(value, length) : std::string()));
            }
            rows.push_back(TableRow {Param::integer(st.columnInt64(0)), Param::integer(st.columnInt64(1)),
                                     Param::integer(st.columnInt64(2)), text, Param::integer(0),
                                     Param::text(std::string())});
        });
}

const TableFunctionRegistrar kGetCordSnapMetadata({"zq_SMGetCordSnapMetadata",
                                                   {"o_SMMetadataId", "o_SMMountSnapId", "o_SMSnapId", "o_SMMetadata",
                                                    "o_ErrorCode", "o_ErrorStr"},
                                                   {"request", "reserved", "text"},
                                                   &getCordSnapMetadata});

} // namespace
} // namespace zqdb
