/// \file
/// Messages and records of the volume facade (ZQMMDBVolInfo): the media of a
/// volume, the volume information response, and the data path chosen to read
/// a volume. The caller owns all of them.
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One medium of a volume, an element of a media list
/// (ZQMMDBVolInfo::getMediaInfoforVol; released by emptyMediaList).
struct ZQMMDBMedia_t {
    std::int32_t volumeId;
    std::int32_t mediaId;
    char barCode[256];  ///< at most 255 characters
    char uniqueId[300]; ///< at most 299 characters
    std::int32_t mediaTypeId;

    ZQMMDBMedia_t() : volumeId(0), mediaId(0), barCode {}, uniqueId {}, mediaTypeId(0) { }
};

struct MMGetVolInfo2Req {
    MMSRequestHdr hdr;
    std::int32_t volumeId;

    MMGetVolInfo2Req() : hdr(), volumeId(0) { }
};

/// Volume information. Nothing in it is allocated but the header's error
/// text (ZQMMDBVolInfo::freeGetVolInfo2Resp).
struct MMGetVolInfo2Resp {
    MMSResponseHdr hdr;
    std::int32_t volumeFlags;
    std::int32_t notFilled1;
    std::int32_t notFilled2;
    std::int32_t recordingFormatId;
    std::int32_t recordingFormatValue;
    std::int64_t flushBlockSizeKB;
    std::int32_t notFilled3;
    std::int32_t logicalBytesMB;
    std::int32_t physicalBytesMB;
    std::int32_t availSpace; ///< low 32 bits of the side's available space
    std::int32_t lastFile;
    std::int32_t numberOfActiveFiles;
    std::int32_t notFilled4;
    std::int32_t numberOfRestores;
    std::int32_t numberOfBackups;
    std::int32_t numberOfMounts;
    std::int32_t notFilled5;
    std::int32_t numberOfSoftErrors;
    std::int32_t numberOfHardErrors;
    std::int32_t mediaGroupId; ///< 0: none
    std::int32_t mediaId;      ///< first medium of the volume, -1: none
    std::int32_t notFilled6;
    std::int32_t notFilled7;
    std::int32_t notFilled8;
    std::int32_t notFilled9;
    std::int32_t mountPathId; ///< -1: none
    char volumeName[113];     ///< at most 112 characters

    MMGetVolInfo2Resp()
        : hdr(), volumeFlags(0), notFilled1(0), notFilled2(0), recordingFormatId(0), recordingFormatValue(0),
          flushBlockSizeKB(0), notFilled3(0), logicalBytesMB(0), physicalBytesMB(0), availSpace(0), lastFile(0),
          numberOfActiveFiles(0), notFilled4(0), numberOfRestores(0), numberOfBackups(0), numberOfMounts(0),
          notFilled5(0), numberOfSoftErrors(0), numberOfHardErrors(0), mediaGroupId(0), mediaId(0), notFilled6(0),
          notFilled7(0), notFilled8(0), notFilled9(0), mountPathId(0), volumeName {}
    { }
};

/// The data path chosen to read a volume (or to serve one end of an
/// auxiliary copy): media agent, NAS filer, drive pool and library. A plain
/// record, copied whole by value; every number is -1 and every text empty
/// after construction.
struct ZQMMDBMediaAgentMedia_t {
    char mediaAgentName[1025]; ///< network host name of the media agent, at most 1024 characters
    std::int32_t clientId;     ///< client id of the media agent
    std::int32_t nasClientId;  ///< client id of the NAS filer (NDMP drive pool)
    std::int32_t clientReleaseId;
    char filerName[1025]; ///< network host name of the NAS filer, at most 1024 characters
    std::int64_t hostId;
    std::int32_t drivePoolId;
    std::int32_t drivePoolType; ///< 3: NDMP drive pool of a NAS filer
    std::int32_t libraryId;
    std::int32_t libraryTypeId;
    std::int32_t libraryAttribute;
    char libraryName[129];      ///< at most 128 characters
    char libraryAliasName[129]; ///< at most 128 characters

    ZQMMDBMediaAgentMedia_t()
        : mediaAgentName {}, clientId(-1), nasClientId(-1), clientReleaseId(-1), filerName {}, hostId(-1),
          drivePoolId(-1), drivePoolType(-1), libraryId(-1), libraryTypeId(-1),
          libraryAttribute(-1), libraryName {}, libraryAliasName {}
    { }
};

ZQMMDB_API_END
