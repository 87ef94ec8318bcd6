/// \file
/// Messages of the media description handed to a data mover
/// (ZQMMDBMediaInfo::getMediaInfoForDM).
///
/// The caller owns both structures. The description carries secrets: the
/// password for the mount path and the medium's hardware encryption key (a
/// heap text owned by the description). release() wipes both and frees the
/// key; the destructor calls it, and calling it again is harmless. A
/// description is not copyable (it owns the key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sys/ZqString.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Bytes of the hardware encryption key text (at most 114 characters and the
/// terminator).
constexpr std::size_t MM_HW_ENC_KEY_SIZE = 115;

struct REL100MMMediaInfoForDM {
    std::int32_t mediaId;
    char barCode[256];
    char uniqueId[300];
    std::int32_t mediaType; ///< 10001: disk (magnetic) media
    std::int32_t numberOfSides;
    std::int32_t sideId;
    char sideName[80];
    std::int32_t isOmlValid;
    std::int32_t volumeId;
    std::int64_t freeBytes;
    std::int32_t attributes;
    std::int32_t spareGroupId;
    std::int32_t libraryId;
    std::int32_t lastBackupTime;
    std::int32_t creationTime;
    std::int64_t overWriteJobId;
    std::int32_t omlVersion; ///< on-media label version
    std::int32_t kelVaneNumber;
    char exportLocation[64];
    std::int32_t isWormMedia;
    std::int32_t mediaGroupId;
    std::int32_t volBlockSize;
    std::int32_t lastFileMarker;
    std::int32_t numActiveFiles;
    std::int32_t isHardwareCompressed;
    std::int32_t chunkSizeMB;
    std::int32_t mountPathId;
    std::int32_t mountPathHostId;
    std::int32_t mountPathTypeId;
    std::int32_t mountPathReserveSpaceMB;
    std::int32_t mountPathMaxDataToWriteMB;
    std::int32_t mountPathAttributes; ///< bit 64: load-balanced cluster mount path
    char volCClip[256];               ///< the volume's folder name
    char volumePath[256];             ///< volume folder path or device access text
    char mountPathUserName[1024];
    char mountPathPassword[2048]; ///< secret
    std::int32_t magneticChunkFileIncrSizeMB;
    std::int32_t isInMediaGroup;
    std::int32_t mediaInfoFlags;
    std::int32_t siBlockSizeKB; ///< deduplication block size of the store's policy
    std::int32_t reserveParam2;
    char* hwEncKey;            ///< secret; new char[MM_HW_ENC_KEY_SIZE] or null
    char mediaKelVaneText[32]; ///< ",MEDIAKELVANEID=<id>,"

    REL100MMMediaInfoForDM() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
    ~REL100MMMediaInfoForDM() { release(); }
    REL100MMMediaInfoForDM(const REL100MMMediaInfoForDM&) = delete;
    REL100MMMediaInfoForDM& operator=(const REL100MMMediaInfoForDM&) = delete;

    /// Wipes the password and the key, frees the key and nulls it. Safe at
    /// any time and more than once.
    void release()
    {
        zqWipe(mountPathPassword, sizeof mountPathPassword);
        if (hwEncKey != nullptr) {
            zqWipe(hwEncKey, MM_HW_ENC_KEY_SIZE);
            delete[] hwEncKey;
            hwEncKey = nullptr;
        }
    }
};

/// Side results of the media description.
struct MMOtherRetArgsForMediaInfo {
    std::int32_t isAged;
    std::int32_t otherRetArg; ///< not written by the media description
    std::int32_t sidbStoreId;
    std::int32_t mediaCopyId;

    MMOtherRetArgsForMediaInfo() : isAged(0), otherRetArg(0), sidbStoreId(0), mediaCopyId(0) { }
};

ZQMMDB_API_END
