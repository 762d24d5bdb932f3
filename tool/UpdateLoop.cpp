/*
 * Drives the dialogue with the user and carries out the firmware download. Each round prints the
 * screens, reads one line and classifies it as leaving, invalid or a disk number. A disk number
 * goes through the eligibility check and a confirmation before the download, whose outcome is
 * stored in the device's upgrade record and so appears on the next round's device screen. Session
 * holds references, so the inventory, library table and console must outlive the loop.
 */
#include "tool/UpdateLoop.h"

#include "tool/Eligibility.h"
#include "tool/ImageFile.h"
#include "tool/Names.h"
#include "tool/Screens.h"
#include "tool/Text.h"

#include <cstdint>

namespace ombrelix {

namespace {

// Of an answer only its start matters; the rest of the line is consumed.
constexpr std::size_t kAnswerKept = 64;

enum class Choice { Leave, Invalid, Disk };

// Sorts an answer by its first character: "quit" leaves, "12ab" means disk 12, and "0" or "00"
// leaves. An empty line, a leading space or a minus sign is neither letter nor digit and counts as
// invalid. The disk number is written only when the answer starts with a digit.
Choice Decide(const std::string& line, std::int32_t& diskNumber)
{
    const char first = line.empty() ? '\0' : line[0];
    if (IsLetter(first)) {
        const char lower = LowerCase(first);
        return lower == 'x' || lower == 'q' ? Choice::Leave : Choice::Invalid;
    }
    if (!IsDigit(first)) return Choice::Invalid;
    diskNumber = LeadingNumber(line);
    return diskNumber == 0 ? Choice::Leave : Choice::Disk;
}

void ShowScreens(Session& session)
{
    ShowAdapters(session.inventory, session.console);
    ShowDevices(session.inventory, session.console);
    ShowLogicalDrives(session.library, session.console);
}

void UpdateDisk(Session& session, std::int32_t diskNumber, bool fiberOnly)
{
    Inventory& inventory = session.inventory;
    if (CheckEligibility(inventory, session.library, session.console, diskNumber, fiberOnly) != kEligible) return;
    // The index is formed only after the eligibility check has accepted the number; nothing here
    // checks it against the device count.
    const std::uint32_t index = static_cast<std::uint32_t>(diskNumber) - 1;
    const DeviceRecord& device = inventory.devices[index];
    UpgradeRecord& upgrade = inventory.upgrades[index];
    const DeviceAddress address{device.adapter, device.channel, device.target};

    session.console.WriteText("Do you really want to update this drive firmware?\n");
    session.console.WriteFormatted("  Adapter = %d  Channel = %d  Target = %d \n", address.adapter, address.channel,
                                   address.target);
    session.console.WriteFormatted("  Existing disk firmware version: [%s] \n", FieldText(device.revision).c_str());
    session.console.WriteFormatted("  Proposed disk firmware version: [%s] \n",
                                   FieldText(upgrade.proposedRevision).c_str());
    if (!ConfirmUpdate(session)) return;
    const StatusCode status = DownloadFirmware(session, address, FieldText(upgrade.imageFile).c_str());
    // Any non-zero status marks the update as failed, also when the adapter could not be queried
    // or the image could not be read. Declining the confirmation returns earlier and leaves the
    // state as it was. The device's stored revision is not refreshed, so the screen goes on
    // showing the one read at start-up.
    upgrade.state = status == 0 ? kFirmwareUpdated : kUpdateFailed;
}

// The steps of a download up to the library's own; the image read here is
// released when they end.
StatusCode ReportAndDownload(Session& session, DeviceAddress address, const char* imageFile)
{
    ConsoleWriter& console = session.console;
    const LibraryCalls& library = session.library;
    console.WriteFormatted("Accessing adapter %d ... ", address.adapter);
    AdapterInfo details{};
    const StatusCode detailed = library.getAdapterDetails(address.adapter, &details);
    // Returning here leaves the "Accessing adapter" line without its "done.".
    if (detailed != 0) return detailed;
    console.WriteLine("done.");
    console.WriteFormatted("%s initiator %d running %s by %s.\n\n", AdapterClassName(details.adapterClass),
                           static_cast<int>(details.initiatorId), FieldText(details.driverName).c_str(),
                           FieldText(details.vendorName).c_str());

    console.WriteText("Device readiness: ");
    std::uint32_t readiness = 0;
    const StatusCode readinessStatus =
        library.driveReadiness(address.adapter, address.channel, address.target, &readiness);
    // Readiness is reported but does not decide anything: the download goes on whatever the call
    // returned. The status appears in decimal and hexadecimal, so 21 reads "21/15h".
    console.WriteFormatted("%d (error %d/%Xh)\n", static_cast<int>(readiness), static_cast<int>(readinessStatus),
                           static_cast<unsigned>(readinessStatus));

    console.WriteFormatted("Reading firmware file '%s' ... ", imageFile);
    FirmwareImage image;
    // The whole image is in memory before the download call, so an unreadable file ends the
    // attempt before any image data is sent to the device.
    const StatusCode read = ReadWholeFile(imageFile, image);
    if (read != 0) {
        console.WriteFormatted("Error reading firmware file '%s' \n", imageFile);
        return read;
    }
    console.WriteLine("done.");
    console.WriteText("Downloading image to device ... ");
    const StatusCode downloaded =
        library.firmwareDownload(address.adapter, address.channel, address.target, image.bytes.get(), image.length, 0);
    if (downloaded == 0) console.WriteLine("done.");
    return downloaded;
}

} // namespace

bool ReadAnswer(std::FILE* input, std::string& line)
{
    line.clear();
    bool readAny = false;
    // The character stays an int so that EOF remains distinct from a byte of value 255.
    for (int c = std::fgetc(input); c != EOF; c = std::fgetc(input)) {
        readAny = true;
        if (c == '\n') break;
        // Characters beyond the kept length are read and dropped; left in the input, they would be
        // taken as the next answer.
        if (line.size() < kAnswerKept) line.push_back(static_cast<char>(c));
    }
    // A bare line feed gives true with an empty line, which the loop treats as invalid and the
    // confirmation as a no. A last line without a line feed still counts as an answer.
    return readAny;
}

std::int32_t LeadingNumber(const std::string& text)
{
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) break;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the 64-bit value from overflowing, however long the
        // number: "2147483648" stops here and gives 2147483647. Text without a leading digit gives
        // 0.
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

void RunUpdateLoop(Session& session, bool fiberOnly)
{
    std::uint32_t logicalDrives = 0;
    // Counted once before the first round, only to decide on the closing reminder. A failed count
    // is treated as no logical drives.
    if (session.library.countLogicalDrives(&logicalDrives) != 0) logicalDrives = 0;
    std::string line;
    for (;;) {
        ShowScreens(session);
        session.console.WriteFormatted("\nType the number of disk drive (1-%d) that should be updated.\n",
                                       static_cast<int>(session.inventory.deviceCount));
        session.console.WriteText("To exit, type 0 (zero), x, or q: ");
        // The end of the input leaves the loop like a typed 0, so the reminder below is still
        // printed.
        if (!ReadAnswer(session.input, line)) break;
        std::int32_t diskNumber = 0;
        const Choice choice = Decide(line, diskNumber);
        if (choice == Choice::Leave) break;
        if (choice == Choice::Invalid) {
            session.console.WriteText("Invalid entry. Please enter numeric character\n");
            continue;
        }
        UpdateDisk(session, diskNumber, fiberOnly);
    }
    if (logicalDrives != 0) {
        session.console.WriteText("If any logical drives were taken off-line to upgrade firmware,\n");
        session.console.WriteText("be sure to put them on-line now.\n");
    }
}

bool ConfirmUpdate(Session& session)
{
    session.console.WriteText("Type \"Y\" to update firmware, \"N\" (or other key) to cancel:");
    std::string line;
    // Anything but a clear yes cancels, including an empty line and the end of the input: "yes"
    // confirms, " y" does not.
    if (!ReadAnswer(session.input, line) || line.empty()) return false;
    return IsLetter(line[0]) && LowerCase(line[0]) == 'y';
}

StatusCode DownloadFirmware(Session& session, DeviceAddress address, const char* imageFile)
{
    session.console.WriteFormatted("Targeting to device (A:C:T): %d:%d:%d\n\n", address.adapter, address.channel,
                                   address.target);
    // The steps sit in a function of their own so that each of its early returns comes back here
    // and the adapter is closed once per attempt. The status returned is that of the steps, not of
    // the close.
    const StatusCode status = ReportAndDownload(session, address, imageFile);
    static_cast<void>(session.library.closeAdapter(address.adapter)); // a failing close changes nothing here
    return status;
}

} // namespace ombrelix
