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
    std::int32_t volumeId;    ///< the volume of the request list
    std::int32_t mediaId;     ///< its only medium (MMMedia)
    char barCode[256];        ///< the medium's barcode, at most 255 characters
    char uniqueId[300];       ///< the medium's unique id, at most 299 characters
    std::int32_t mediaTypeId; ///< the medium's media type (MMMediaType)

    /// Every number 0, every text empty.
    ZQMMDBMedia_t() : volumeId(0), mediaId(0), barCode {}, uniqueId {}, mediaTypeId(0) { }
};

/// Request of ZQMMDBVolInfo::getVolumeInfo.
struct MMGetVolInfo2Req {
    MMSRequestHdr hdr;     ///< message header; not read by the facade
    std::int32_t volumeId; ///< the volume (MMVolume)

    /// Header zero, volume 0.
    MMGetVolInfo2Req() : hdr(), volumeId(0) { }
};

/// Volume information (ZQMMDBVolInfo::getVolumeInfo), from the volume's row
/// (MMVolume) unless a field says otherwise. Nothing in it is allocated but
/// the header's error text (ZQMMDBVolInfo::freeGetVolInfo2Resp).
struct MMGetVolInfo2Resp {
    MMSResponseHdr hdr;       ///< message header; the release operation frees its error text
    std::int32_t volumeFlags; ///< the volume's flags (its VolumeFlags status)
    ///@{
    /// Set to -1 by getVolumeInfo; carries no value of the volume.
    std::int32_t notFilled1;
    std::int32_t notFilled2;
    ///@}
    std::int32_t recordingFormatId;    ///< the volume's recording format (MMRecordingFormats)
    std::int32_t recordingFormatValue; ///< that recording format's RecordingFormatValue
    std::int64_t flushBlockSizeKB;     ///< the volume's flush block size, in KB
    std::int32_t notFilled3;           ///< set to -1; carries no value of the volume
    std::int32_t logicalBytesMB;       ///< logical size of the volume's data, in MB
    std::int32_t physicalBytesMB;      ///< physical size of the volume's data, in MB
    std::int32_t availSpace;           ///< low 32 bits of the side's available space
    std::int32_t lastFile;             ///< the volume's last file number
    std::int32_t numberOfActiveFiles;  ///< the volume's active files
    std::int32_t notFilled4;           ///< set to -1; carries no value of the volume
    ///@{
    /// The volume's count of restores, backups and mounts.
    std::int32_t numberOfRestores;
    std::int32_t numberOfBackups;
    std::int32_t numberOfMounts;
    ///@}
    std::int32_t notFilled5; ///< set to -1; carries no value of the volume
    ///@{
    /// The volume's count of soft and hard errors.
    std::int32_t numberOfSoftErrors;
    std::int32_t numberOfHardErrors;
    ///@}
    std::int32_t mediaGroupId; ///< the volume's media group; 0: none
    std::int32_t mediaId;      ///< first medium of the volume, -1: none
    ///@{
    /// Set to -1 by getVolumeInfo; carries no value of the volume.
    std::int32_t notFilled6;
    std::int32_t notFilled7;
    std::int32_t notFilled8;
    std::int32_t notFilled9;
    ///@}
    /// Mount path of the volume's side, for a volume of the magnetic
    /// recording format; -1: none, or it cannot be read.
    std::int32_t mountPathId;
    char volumeName[113]; ///< the volume's name, at most 112 characters

    /// Every number 0, every text empty.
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
    /// Release id of the media agent's client record (of the NAS filer's for a
    /// NAS destination of an auxiliary copy whose media agent is offline).
    std::int32_t clientReleaseId;
    char filerName[1025];          ///< network host name of the NAS filer, at most 1024 characters
    std::int64_t hostId;           ///< the media agent's host (MMHost, keyed by client id): the same id as clientId
    std::int32_t drivePoolId;      ///< the chosen drive pool
    std::int32_t drivePoolType;    ///< 3: NDMP drive pool of a NAS filer
    std::int32_t libraryId;        ///< the drive pool's library
    std::int32_t libraryTypeId;    ///< the library's type (left -1 by the auxiliary copy destination)
    std::int32_t libraryAttribute; ///< the library's LibraryAttribute
    char libraryName[129];         ///< at most 128 characters
    char libraryAliasName[129];    ///< at most 128 characters

    /// Every number -1, every text empty.
    ZQMMDBMediaAgentMedia_t()
        : mediaAgentName {}, clientId(-1), nasClientId(-1), clientReleaseId(-1), filerName {}, hostId(-1),
          drivePoolId(-1), drivePoolType(-1), libraryId(-1), libraryTypeId(-1),
          libraryAttribute(-1), libraryName {}, libraryAliasName {}
    { }
};

ZQMMDB_API_END
