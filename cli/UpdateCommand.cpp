/*
 * Takes an update from the image file to the revision the disk reports afterwards. RunUpdate reads
 * the image, loads the machine and the catalog, finds and checks the disk, plans the download and
 * asks for confirmation; DownloadAndVerify then does the sending, so a stop at any earlier step
 * leaves the disk without a byte of the image. Steps add their keys to the shared document as they
 * go, and a failure's document therefore shows how far the command came. Helpers that fail have
 * already called Report::Fail, so their callers return the exit status without reporting again.
 */
#include "cli/UpdateCommand.h"

#include "cli/DeviceText.h"
#include "cli/DownloadSteps.h"
#include "cli/Machine.h"
#include "cli/Session.h"
#include "cli/UpdateChecks.h"
#include "cli/Verify.h"
#include "common/Status.h"
#include "tool/ImageFile.h"
#include "tool/Text.h"
#include "tool/UpdateLoop.h"

#include <cstdio>

namespace veldrane::cli {

namespace {

ExitStatus ReadImage(const Arguments& arguments, ombrelix::FirmwareImage& image, Report& report)
{
    const StatusCode status = ombrelix::ReadWholeFile(arguments.image.c_str(), image, kMaxImageBytes);
    const std::string name = "image '" + arguments.image + "'";
    // Tested before the general failure because it is a refusal and not a file error, and its
    // number is the reader's own, not one for FileErrorText. The limit is 16 x 1,048,576 =
    // 16,777,216 bytes.
    if (status == ombrelix::kImageTooLarge) {
        return report.Fail(kExitRefused, "image_too_large",
                           name + " is larger than a download carries: at most " + std::to_string(kMaxImageBytes) +
                               " bytes (16 MiB)");
    }
    if (status != 0) {
        return report.Fail(kExitFileError, "image_unreadable", "cannot read " + name + ": " + FileErrorText(status));
    }
    // Caught here so that a length of zero does not reach the planning.
    if (image.length == 0) return report.Fail(kExitFileError, "image_empty", name + " is empty: nothing to download");
    report.Document()["image"] = {{"path", arguments.image}, {"bytes", image.length}};
    return kExitSuccess;
}

std::string Summary(const DeviceRecord& device, const Revisions& revisions, const Arguments& arguments,
                    std::uint32_t bytes)
{
    std::string text = "Disk " + AddressText(AddressOf(device)) + ": " + VendorOf(device) + " " + ProductOf(device);
    if (!SerialOf(device).empty()) text += ", serial " + SerialOf(device);
    // The new revision is not known when neither the user nor the catalog gave one, or when force
    // overrode a catalog without an update.
    text += "\n  running revision: " + revisions.running +
            "\n  new revision:     " + revisions.carried.value_or("(not known)") +
            "\n  image:            " + arguments.image + " (" + std::to_string(bytes) + " bytes)\n";
    return text;
}

// Asks on the terminal; without one, and without --yes, nothing is sent.
bool Confirmed(const Arguments& arguments, const std::string& summary, Report& report)
{
    if (arguments.yes) return true;
    Streams& io = report.Io();
    if (!io.inTerminal) {
        // Every false return from here on has ended the report with kExitRefused, which RunUpdate
        // then returns as it is.
        report.Fail(kExitRefused, "not_confirmed",
                    "no terminal to ask for confirmation on: add --yes to update without asking; nothing was sent");
        return false;
    }
    // The question goes where the person is: standard error when standard
    // output carries the JSON document.
    std::FILE* prompt = report.IsJson() ? io.err : io.out;
    std::fputs(summary.c_str(), prompt);
    std::fputs("Update the firmware of this disk? [y/N] ", prompt);
    std::fflush(prompt);
    std::string answer;
    const bool read = ombrelix::ReadAnswer(io.in, answer);
    // Just the first character counts, so "y" and "Yes" both agree; an empty line or a failed read
    // means no, the default that [y/N] shows.
    if (read && !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) return true;
    report.Fail(kExitRefused, "not_confirmed", "not confirmed: nothing was sent");
    return false;
}

// The plan of this image for this disk, from the library's planning function.
ExitStatus PlanFor(const MemberAddress& address, const ombrelix::FirmwareImage& image, const Arguments& arguments,
                   DownloadPlan& plan, Report& report)
{
    const std::string disk = AddressText(address);
    DownloadTerms terms;
    const Status asked = DownloadTermsOf(address, &terms);
    // Told apart from other failures because it is a refusal that concerns this drive, while the
    // rest are library errors with a status to show.
    if (asked == status::kNoCapability) {
        return report.Fail(kExitRefused, "no_download",
                           disk + " takes no firmware download here: it is behind an IDE adapter, or the capability "
                                  "tables do not identify the drive");
    }
    if (!asked.Ok()) {
        return report.Fail(kExitLibraryError, "capability",
                           disk + ": the drive's capabilities cannot be read: status " +
                               StatusText(PublicNumber(asked)));
    }
    if (terms.Plan(image.length, &plan).Ok()) return kExitSuccess;
    // The plan failed, and the largest possible image tells why: 0 means the drive takes no
    // download at all, and anything else is reported as a size limit. With a largest image of
    // 65536 bytes, one of 70000 ends in image_too_large.
    const uint32_t largest = LargestImage(terms);
    if (largest == 0) {
        return report.Fail(kExitRefused, "no_download",
                           disk + " takes no firmware download: an IDE adapter, or a drive without the download "
                                  "capability");
    }
    return report.Fail(kExitRefused, "image_too_large",
                       "image '" + arguments.image + "' holds " + std::to_string(image.length) + " bytes; " + disk +
                           " takes at most " + std::to_string(largest) + " bytes in one download");
}

} // namespace

ExitStatus RunUpdate(const Arguments& arguments, Report& report)
{
    Json& document = report.Document();
    document["address"] = AddressJson(arguments.address);
    document["dry_run"] = arguments.dryRun;
    ombrelix::FirmwareImage image;
    // The image comes first, so a wrong path ends the command before the devices are read.
    const ExitStatus read = ReadImage(arguments, image, report);
    if (read != kExitSuccess) return read;

    Machine machine;
    if (!LoadMachine(machine, report)) return kExitLibraryError;
    // Without a catalog, catalogRead stays false and CheckRevisions relies on the given revision
    // alone.
    if (!arguments.catalog.empty() && !LoadCatalogOf(machine, arguments.catalog, report)) return kExitFileError;
    const std::optional<std::uint32_t> index = FindDevice(machine, arguments.address);
    if (!index) {
        return report.Fail(kExitRefused, "no_device",
                           "no device at " + AddressText(arguments.address) +
                               ": `veldrane list` shows the addresses of the devices");
    }
    // Refers into machine's inventory and is used until the summary is built, so the inventory
    // must not be reloaded in between.
    const DeviceRecord& device = machine.inventory.devices[*index];
    document["device"] = {{"vendor", VendorOf(device)}, {"product", ProductOf(device)}, {"serial", SerialOf(device)}};
    Revisions revisions;
    std::optional<Refusal> refusal = CheckDisk(machine, *index);
    // Skipped when CheckDisk refuses; revisions is then still blank, and the document gets an
    // empty running revision and a null new one.
    if (!refusal) refusal = CheckRevisions(arguments, machine, *index, revisions);
    document["running_revision"] = revisions.running;
    document["new_revision"] = revisions.carried ? Json(*revisions.carried) : Json(nullptr);
    if (refusal) {
        // Added before Fail, which prints the document; a key set later would be lost.
        if (!refusal->uses.empty()) document["uses"] = refusal->uses;
        return report.Fail(kExitRefused, refusal->reason, refusal->message);
    }

    DownloadPlan plan;
    // Planned before the question, so nobody is asked about an image the drive cannot take. The
    // plan serves the dry run's output and the segment count; the download itself gets the image.
    const ExitStatus planned = PlanFor(arguments.address, image, arguments, plan, report);
    if (planned != kExitSuccess) return planned;
    const std::string summary = Summary(device, revisions, arguments, image.length);
    // Returns before Confirmed, so a dry run needs neither a terminal nor --yes, yet it has passed
    // all the checks above.
    if (arguments.dryRun) {
        document["plan"] = PlanJson(plan);
        document["outcome"] = "planned";
        report.Text(summary + "Dry run: nothing is sent to the disk.\n" + PlanText(plan));
        return report.Finish(kExitSuccess);
    }
    if (!Confirmed(arguments, summary, report)) return kExitRefused;
    // Confirmed shows the summary with its question, but returns at once under --yes, so it is
    // printed here instead.
    if (arguments.yes) report.Text(summary);
    return DownloadAndVerify(arguments.address, image, revisions, plan.segments.size(), report);
}

} // namespace veldrane::cli
