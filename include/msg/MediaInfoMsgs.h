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

/// Media description of one volume for a data mover
/// (ZQMMDBMediaInfo::getMediaInfoForDM), from the volume's row, its medium,
/// side and mount path unless a field says otherwise. The path, the
/// credentials and the store's block size are filled for disk media only.
struct REL100MMMediaInfoForDM {
    std::int32_t mediaId;       ///< the volume's medium (MMMedia)
    char barCode[256];          ///< the medium's barcode
    char uniqueId[300];         ///< the medium's unique id
    std::int32_t mediaType;     ///< the medium's media type; 10001: disk (magnetic) media
    std::int32_t numberOfSides; ///< sides of the medium
    std::int32_t sideId;        ///< the volume's side (MMMediaSide)
    char sideName[80];          ///< the side's name
    /// 1 when the volume is initialized or has active files, else 0.
    std::int32_t isOmlValid;
    std::int32_t volumeId;       ///< the volume described
    std::int64_t freeBytes;      ///< free bytes of the side
    std::int32_t attributes;     ///< the volume's attributes
    std::int32_t spareGroupId;   ///< the medium's spare media group
    std::int32_t libraryId;      ///< the medium's library
    std::int32_t lastBackupTime; ///< the volume's last backup time
    std::int32_t creationTime;   ///< the volume's creation time
    std::int64_t overWriteJobId; ///< the medium's overwrite job
    std::int32_t omlVersion;     ///< on-media label version
    std::int32_t kelVaneNumber;  ///< number of the volume's deployment domain (its origin, else the local one)
    char exportLocation[64];     ///< name of the export location of an exported medium; empty otherwise
    std::int32_t isWormMedia;    ///< the medium's WORM flag
    std::int32_t mediaGroupId;   ///< the volume's media group; 0: none
    std::int32_t volBlockSize;   ///< the volume's flush block size, in KB
    std::int32_t lastFileMarker; ///< the volume's last file number
    std::int32_t numActiveFiles; ///< the volume's active files
    /// Hardware compression flag of the data path of the medium's copy and
    /// spare group.
    std::int32_t isHardwareCompressed;
    std::int32_t chunkSizeMB;               ///< chunk size of that data path, in MB
    std::int32_t mountPathId;               ///< the volume's mount path; 0: none
    std::int32_t mountPathHostId;           ///< client id of the mount path's host
    std::int32_t mountPathTypeId;           ///< the mount path's type
    std::int32_t mountPathReserveSpaceMB;   ///< space the mount path keeps free, in MB
    std::int32_t mountPathMaxDataToWriteMB; ///< most data to write to the mount path, in MB
    std::int32_t mountPathAttributes;       ///< bit 64: load-balanced cluster mount path
    char volCClip[256];                     ///< the volume's folder name
    char volumePath[256];                   ///< volume folder path or device access text
    /// Account for the mount path: the stored one; for a named media agent
    /// that reaches the device through a storage accelerator, the
    /// accelerator's; for another named media agent, its own controller's.
    char mountPathUserName[1024];
    char mountPathPassword[2048];             ///< secret: the password of that account
    std::int32_t magneticChunkFileIncrSizeMB; ///< the mount path's chunk file increment, in MB
    std::int32_t isInMediaGroup;              ///< 1 when the volume is in a media group
    std::int32_t mediaInfoFlags;              ///< the medium's flags (MMMedia.MediaFlags)
    std::int32_t siBlockSizeKB;               ///< deduplication block size of the store's policy
    std::int32_t reserveParam2;               ///< always 0
    char* hwEncKey;                           ///< secret; new char[MM_HW_ENC_KEY_SIZE] or null
    char mediaKelVaneText[32];                ///< ",MEDIAKELVANEID=<id>,"

    /// Every byte zero: numbers 0, texts empty, no key.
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
    std::int32_t isAged;      ///< 1 when the volume is aged
    std::int32_t otherRetArg; ///< not written by the media description
    std::int32_t sidbStoreId; ///< the volume's deduplication store; 0: none
    std::int32_t mediaCopyId; ///< the copy the medium belongs to; 0: none

    /// Every field 0.
    MMOtherRetArgsForMediaInfo() : isAged(0), otherRetArg(0), sidbStoreId(0), mediaCopyId(0) { }
};

ZQMMDB_API_END
