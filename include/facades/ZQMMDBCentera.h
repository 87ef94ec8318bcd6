/// \file
/// Centera devices and the access nodes through which they are reached.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// One Centera device. Each 64-bit value is joined from the two 32-bit
/// halves the row keeps.
struct MMCenteraInfoMsg {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t centeraId = 0; ///< id of the device (the id a mount path names)
    ///@{
    /// The device row's numbered texts and values, carried as they are.
    char centeraText1[512] = {};
    char centeraText2[512] = {};
    char centeraText3[512] = {};
    char centeraText4[512] = {};
    std::int64_t centeraValue1 = 0;
    std::int64_t centeraValue2 = 0;
    char centeraText5[512] = {};
    ///@}
    std::int32_t centeraNumber = 0; ///< the device row's number
};

/// One access node of a Centera device.
struct MMCenteraAccessNodeInfoMsg {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t accessNodeId = 0;    ///< id of the access node
    char accessNodeText[1024] = {};   ///< address text of the node (cut to the field)
    std::int32_t accessNodeValue = 0; ///< the Centera device the node belongs to
};

/// Response of ZQMMDBCentera::getCenteraList. The array (new[]) belongs to
/// the response until freeCenteraList.
struct MMGetCenteraListResp {
    MMSResponseHdr respHdr;                  ///< not written; the release frees its error text
    std::uint32_t numCenteras = 0;           ///< entries of centeraList
    MMCenteraInfoMsg* centeraList = nullptr; ///< one entry per device
};

/// Request of ZQMMDBCentera::getAccessNodeList.
struct MMGetCenteraAccessNodeListReq {
    MMSRequestHdr reqHdr;       ///< not read
    std::int32_t centeraId = 0; ///< the device whose access nodes are wanted; 0 or less: all
};

/// Response of ZQMMDBCentera::getAccessNodeList. The array (new[]) belongs
/// to the response until freeAccessNodeList.
struct MMGetCenteraAccessNodeListResp {
    MMSResponseHdr respHdr;                               ///< not written; the release frees its error text
    std::uint32_t numAccessNodes = 0;                     ///< entries of accessNodeList
    MMCenteraAccessNodeInfoMsg* accessNodeList = nullptr; ///< one entry per access node
};

/// Centera devices and the access nodes through which they are reached.
class ZQMMDBCentera : public ZQMMDBbase {
public:
    ZQMMDBCentera();
    ~ZQMMDBCentera() override;

    /// Every Centera device, in id order. 0 with an array of one entry per
    /// device (an array of no entries when there is none); -1 with the
    /// table's code and text (105 when the array cannot be allocated), the
    /// response untouched. Release with freeCenteraList.
    int getCenteraList(MMGetCenteraListResp& resp);
    /// Releases the array (count set to 0) and the response status; harmless
    /// on a response without array and when called twice.
    void freeCenteraList(MMGetCenteraListResp& resp);

    /// The access nodes of the requested device (all when its id is 0 or
    /// less). Results as getCenteraList; release with freeAccessNodeList.
    int getAccessNodeList(const MMGetCenteraAccessNodeListReq& req, MMGetCenteraAccessNodeListResp& resp);
    /// Releases the node array (null, count 0) and the header's error text;
    /// safe a second time.
    void freeAccessNodeList(MMGetCenteraAccessNodeListResp& resp);

    ///@{
    /// Every Centera device / access node into the configuration listing
    /// (pairs numCenteras/centeraList and numAccessNodes/accessNodeList);
    /// results as above (no row: an array of no entries), a failure leaving
    /// the pair as it was.
    int getCenteraList70(MMGetInfoForLDConfig70Resp& resp);
    int getAccessNodeList70(MMGetInfoForLDConfig70Resp& resp);
    ///@}

private:
    ///@{
    /// The shared reads of the lists: 0, or -1 with the error set and its line
    /// written.
    int readCenteras(MMCenteraInfoMsg*& list, std::uint32_t& count, const char* tag);
    int readAccessNodes(int centeraId, MMCenteraAccessNodeInfoMsg*& list, std::uint32_t& count, const char* tag);
    ///@}
};

ZQMMDB_API_END
