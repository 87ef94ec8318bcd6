// Media facade: what the media-management services learn about media from
// the management database. The operations of this class are defined in
// src/facades/ZQMMDBMediaInfo.cpp.
#pragma once

#include "core/ZQMMDBbase.h"
#include "msg/MediaInfoMsgs.h"

#include <string>

class MMS2FillMediaInfoForDM;
struct MMS2FillMediaInfoForDM_t;
struct MMDeviceController_t;

class ZQMMDBMediaInfo : public ZQMMDBbase {
public:
    ZQMMDBMediaInfo();
    ~ZQMMDBMediaInfo() override;

    // ---- Media description for a data mover ----

    // Everything a data mover needs to open volume volumeId: the medium and
    // its side, the mount path, the volume's folder path or the device
    // access text of the mount path (volumePath), the credentials for it,
    // the deduplication block size and the hardware encryption key. A named
    // media agent (mediaAgentName neither null nor empty) gets the
    // controller and credentials through which it reaches the mount path's
    // device. flags are passed to the database unchanged. Uses no
    // transaction.
    //
    // 0 when the description is complete; -1 on failure with the code and
    // text in this object (the response keeps what was written before the
    // failing step). A composed path or device text whose name parts hold a
    // "|" or "##" that the data mover would read as a delimiter, or a ".."
    // folder, or that does not fit volumePath, fails with code 103 and
    // volumePath unwritten. The key (resp.hwEncKey) belongs to the caller;
    // a key the response still held is wiped and freed before a new one is
    // stored.
    int getMediaInfoForDM(int volumeId, const char* mediaAgentName, REL100MMMediaInfoForDM& resp,
                          MMOtherRetArgsForMediaInfo& otherArgs, int flags);

private:
    // ---- steps of getMediaInfoForDM ----
    // Each gives 0, or -1 with the code and text in this object and the
    // error line written.
    int dmReadRow(int volumeId, int flags, MMS2FillMediaInfoForDM& proc);
    void dmCopyRow(int volumeId, const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp);
    int dmStoreBlockSize(const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp);
    int dmComposePath(int volumeId, const char* mediaAgentName, const MMS2FillMediaInfoForDM_t& row,
                      REL100MMMediaInfoForDM& resp);
    int dmReadAccessController(const char* mediaAgentName, const MMS2FillMediaInfoForDM_t& row,
                               REL100MMMediaInfoForDM& resp, MMDeviceController_t& access);
    int dmComposeDevicePath(int volumeId, const MMS2FillMediaInfoForDM_t& row, const MMDeviceController_t& access,
                            REL100MMMediaInfoForDM& resp);
    int dmClusterPeers(int volumeId, int mountPathId, long room, std::string& hosts, bool& hostsArePeers);
    int dmFinish(int volumeId, const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp,
                 MMOtherRetArgsForMediaInfo& otherArgs);
    // A composed text refused: code 103, the reason, the error line; -1.
    int dmRefuse(int volumeId, int line, const char* what, const char* value, const char* reason);
    // dmRefuse when a name part is unsafe; 0 otherwise.
    int dmCheckPart(int volumeId, int line, const char* what, const char* value, bool deviceText);
    // Stores a composed path into volumePath, or refuses one that does not
    // fit (code 103, volumePath unwritten).
    int dmStorePath(int volumeId, int line, const std::string& path, REL100MMMediaInfoForDM& resp);
};
