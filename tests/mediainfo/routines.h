// Database side of the media description tests: the bodies of the two
// procedures it calls, and the tables those bodies answer from.
//
// MMS2FillMediaInfoForDM returns the one row the database keeps for a volume
// (table dm_media_info, one row per volume, the procedure's 47 result
// columns); no row for an unknown volume. MMGetStorageAcceleratorCredentials
// returns the storage accelerator credentials kept for a mount path (table
// dm_accelerator).
#pragma once

namespace mediainfo_test {

inline const char* kDmTablesDdl =
    "CREATE TABLE dm_media_info ("
    " volumeId INTEGER PRIMARY KEY,"
    " o_mediaID INTEGER, o_uniqueID TEXT, o_libraryID INTEGER, o_mediaGroupID INTEGER,"
    " o_volBlockSize INTEGER, o_omlVersion INTEGER, o_mediaType INTEGER, o_barCode TEXT,"
    " o_sideName TEXT, o_sideId INTEGER, o_isOmlValid INTEGER, o_lastBackupTime INTEGER,"
    " o_creationTime INTEGER, o_OverWriteJobId INTEGER, o_kelVaneNumber INTEGER, o_attributes INTEGER,"
    " o_spareGroupId INTEGER, o_exportLocation TEXT, o_numberOfSides INTEGER, o_isWormMedia INTEGER,"
    " o_NumActiveFiles INTEGER, o_lastFileMarker INTEGER, o_FreeBytes INTEGER, o_IsHardwareCompressed INTEGER,"
    " o_ChunkSizeMB INTEGER, o_mountPathID INTEGER, o_mountPathHostId INTEGER, o_MountPathTypeId INTEGER,"
    " o_VolCClip TEXT, o_MountPathName TEXT, o_mountPathReserveSpaceMB INTEGER,"
    " o_mountPathMaxDataToWriteMB INTEGER, o_mountPathAttributes INTEGER, o_VolumeGUID TEXT,"
    " o_isAged INTEGER, o_isInMediaGroup INTEGER, o_SIDBStoreId INTEGER, o_mediaCopyId INTEGER,"
    " o_magneticChunkFileIncrSizeMB INTEGER, o_DeviceId INTEGER, o_DeviceControllerId INTEGER,"
    " o_mountPathUserName TEXT, o_mountPathPassword TEXT, o_mediaInfoFlags INTEGER, o_HwEncKey TEXT,"
    " o_reserveParam1 INTEGER, o_reserveParam2 INTEGER);"
    "CREATE TABLE dm_accelerator ("
    " mountPathId INTEGER PRIMARY KEY, userName TEXT, password TEXT, deviceCtrlId INTEGER,"
    " isSecCredSet INTEGER);";

inline const char* kFillMediaInfoForDMBody =
    "SELECT o_mediaID, o_uniqueID, o_libraryID, o_mediaGroupID, o_volBlockSize, o_omlVersion, o_mediaType,"
    " o_barCode, o_sideName, o_sideId, o_isOmlValid, o_lastBackupTime, o_creationTime, o_OverWriteJobId,"
    " o_kelVaneNumber, o_attributes, o_spareGroupId, o_exportLocation, o_numberOfSides, o_isWormMedia,"
    " o_NumActiveFiles, o_lastFileMarker, o_FreeBytes, o_IsHardwareCompressed, o_ChunkSizeMB, o_mountPathID,"
    " o_mountPathHostId, o_MountPathTypeId, o_VolCClip, o_MountPathName, o_mountPathReserveSpaceMB,"
    " o_mountPathMaxDataToWriteMB, o_mountPathAttributes, o_VolumeGUID, o_isAged, o_isInMediaGroup,"
    " o_SIDBStoreId, o_mediaCopyId, o_magneticChunkFileIncrSizeMB, o_DeviceId, o_DeviceControllerId,"
    " o_mountPathUserName, o_mountPathPassword, o_mediaInfoFlags, o_HwEncKey, o_reserveParam1, o_reserveParam2"
    " FROM dm_media_info WHERE volumeId = ?1";

inline const char* kStorageAcceleratorCredentialsBody =
    "SELECT userName AS o_userName, password AS o_password, deviceCtrlId AS o_deviceCtrlID,"
    " isSecCredSet AS o_isSecCredSet FROM dm_accelerator WHERE mountPathId = ?1";

} // namespace mediainfo_test
