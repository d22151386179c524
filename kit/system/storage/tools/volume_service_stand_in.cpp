// A stand-in udisks2 for the tests: on the bus at its first argument it owns
// org.freedesktop.UDisks2 with one block device, sdb1, on one drive. It
// writes to the log at its second argument "ready" once it owns the name and
// a line a call ("unmount force=0", "eject", "power off"). A third argument
// "busy" refuses every unmount as a volume in use is refused, "fixed" every
// power-off as a drive that cannot be powered off does.

#include <systemd/sd-bus.h>

#include <cstdio>
#include <string>

namespace {

FILE* volumeStandInLog = nullptr;
bool volumeStandInBusy = false;
bool volumeStandInFixed = false;
const char* volumeStandInDrive = "/org/freedesktop/UDisks2/drives/Stick";

void volumeStandInWrite(const std::string& line) {
    std::fprintf(volumeStandInLog, "%s\n", line.c_str());
    std::fflush(volumeStandInLog);
}

// The force option's value in an a{sv} of options.
int volumeStandInForce(sd_bus_message* call) {
    int force = 0;
    if (sd_bus_message_enter_container(call, 'a', "{sv}") < 0) return 0;
    while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(call, "s", &key);
        if (key && std::string(key) == "force")
            sd_bus_message_read(call, "v", "b", &force);
        else
            sd_bus_message_skip(call, "v");
        sd_bus_message_exit_container(call);
    }
    sd_bus_message_exit_container(call);
    return force;
}

int volumeStandInUnmount(sd_bus_message* call, void*, sd_bus_error* error) {
    volumeStandInWrite("unmount force=" + std::to_string(volumeStandInForce(call)));
    if (volumeStandInBusy) return sd_bus_error_set(error, "org.freedesktop.UDisks2.Error.DeviceBusy", "Target is busy");
    return sd_bus_reply_method_return(call, "");
}

int volumeStandInEject(sd_bus_message* call, void*, sd_bus_error*) {
    volumeStandInForce(call);
    volumeStandInWrite("eject");
    return sd_bus_reply_method_return(call, "");
}

int volumeStandInPowerOff(sd_bus_message* call, void*, sd_bus_error* error) {
    volumeStandInForce(call);
    volumeStandInWrite("power off");
    if (volumeStandInFixed) return sd_bus_error_set(error, "org.freedesktop.UDisks2.Error.Failed", "No usb device");
    return sd_bus_reply_method_return(call, "");
}

int volumeStandInDriveProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                               sd_bus_error*) {
    return sd_bus_message_append(reply, "o", volumeStandInDrive);
}

const sd_bus_vtable volumeStandInFilesystem[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Unmount", "a{sv}", "", volumeStandInUnmount, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable volumeStandInBlock[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Drive", "o", volumeStandInDriveProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable volumeStandInDriveMethods[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Eject", "a{sv}", "", volumeStandInEject, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PowerOff", "a{sv}", "", volumeStandInPowerOff, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    volumeStandInLog = std::fopen(argv[2], "a");
    if (!volumeStandInLog) return 1;
    volumeStandInBusy = argc > 3 && std::string(argv[3]) == "busy";
    volumeStandInFixed = argc > 3 && std::string(argv[3]) == "fixed";
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0)
        return 1;
    const char* block = "/org/freedesktop/UDisks2/block_devices/sdb1";
    if (sd_bus_add_object_vtable(bus, nullptr, block, "org.freedesktop.UDisks2.Filesystem", volumeStandInFilesystem,
                                 nullptr) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, block, "org.freedesktop.UDisks2.Block", volumeStandInBlock, nullptr) <
            0 ||
        sd_bus_add_object_vtable(bus, nullptr, volumeStandInDrive, "org.freedesktop.UDisks2.Drive",
                                 volumeStandInDriveMethods, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.UDisks2", 0) < 0)
        return 1;
    volumeStandInWrite("ready");
    for (;;) {
        if (sd_bus_process(bus, nullptr) > 0) continue;
        if (sd_bus_wait(bus, UINT64_MAX) < 0) return 1;
    }
}
