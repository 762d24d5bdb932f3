/*
 * Overrides the host calls so that the Answer functions decide what exists. Each of them stores
 * its bytes and mostly sets a flag; the calls test the flag or a fixed handle and pass everything
 * else to NullHost. Handles are plain constants, so opening allocates nothing and closing only
 * recognises the number. The file and the device replies each have one read position, shared by
 * whoever holds the handle. Clear drops the flags and replies between inputs.
 */
#include "fuzz/support/FuzzHost.h"

#include "adapters/idac/VendorArrayLibrary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace veldrane::fuzz {

namespace {

constexpr char kSystemDirectory[] = "C:\\WINDOWS\\system32";
constexpr uint32_t kVolumeLetters = 26;

// The number of a volume letter, kVolumeLetters for none.
uint32_t VolumeIndex(char letter)
{
    // Unsigned arithmetic lets one comparison reject both sides: 'E' gives 4, '@' wraps to the
    // largest value and 'a' gives 32. Only capital letters are volumes.
    const auto index = static_cast<uint32_t>(static_cast<unsigned char>(letter) - 'A');
    return index < kVolumeLetters ? index : kVolumeLetters;
}

} // namespace

void FuzzHost::AnswerFile(const uint8_t* data, std::size_t size)
{
    // Only the pointer and length are kept, not the bytes.
    file_ = {data, size};
    fileAt_ = 0;
    hasFile_ = true;
}

void FuzzHost::AnswerRegistryValue(const char* subkey, const char* name, const uint8_t* data, std::size_t size)
{
    subkey_ = subkey;
    name_ = name;
    value_ = {data, size};
    hasValue_ = true;
}

void FuzzHost::AnswerControls(std::vector<ReplyBytes> replies)
{
    replies_ = std::move(replies);
    nextReply_ = 0;
}

void FuzzHost::AnswerSubkeys(const char* subkey, std::vector<ReplyBytes> names)
{
    listKey_ = subkey;
    subkeys_ = std::move(names);
    hasSubkeys_ = true;
}

void FuzzHost::AnswerVolume(char letter, uint32_t driveType)
{
    const uint32_t index = VolumeIndex(letter);
    if (index < kVolumeLetters) volumeTypes_[index] = driveType;
}

void FuzzHost::AnswerArrayLibrary(std::vector<ReplyBytes> replies)
{
    arrayLibrary_.Answer(std::move(replies));
    hasArrayLibrary_ = true;
}

void FuzzHost::Clear()
{
    // The stored file and value pointers stay as they were; with the flags down, nothing newly
    // opened leads to them.
    hasFile_ = false;
    hasValue_ = false;
    hasSubkeys_ = false;
    subkeys_.clear();
    replies_.clear();
    nextReply_ = 0;
    std::fill(std::begin(volumeTypes_), std::end(volumeTypes_), 0u);
    hasArrayLibrary_ = false;
    arrayLibrary_.Clear();
}

Status FuzzHost::RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key)
{
    // The value's key is matched first, so when the same path is also the list key, opening it
    // from the root gives the value's key.
    if (parent == 0 && hasValue_ && subkey_ == subkey) {
        *key = kKey;
        return status::kOk;
    }
    std::string path;
    // Rebuilds the full path for a key opened below the value's key: with the value at A\B,
    // opening C there looks for the list key A\B\C.
    if (parent == kKey && hasValue_) {
        path = subkey_;
        path += '\\';
    }
    path += subkey;
    if ((parent == 0 || parent == kKey) && hasSubkeys_ && listKey_ == path) {
        *key = kListKey;
        return status::kOk;
    }
    return NullHost::RegistryOpenKey(parent, subkey, key);
}

Status FuzzHost::RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size)
{
    if (!hasValue_ || key != kKey || name_ != name) return NullHost::RegistryQueryValue(key, name, data, size);
    // Too small a buffer gets no bytes, and its size is left unchanged.
    if (value_.size > *size) return status::kMoreData;
    if (value_.size != 0) std::memcpy(data, value_.data, value_.size);
    *size = static_cast<uint32_t>(value_.size);
    return status::kOk;
}

Status FuzzHost::RegistryEnumKey(RegistryKey key, uint32_t index, char* name, uint32_t* size)
{
    if (key != kListKey || !hasSubkeys_) return NullHost::RegistryEnumKey(key, index, name, size);
    if (index >= subkeys_.size()) return status::kNoMoreItems;
    // As the host answers: the name and its terminator, or nothing when they
    // do not fit.
    const ReplyBytes subkey = subkeys_[index];
    // An equal size is refused too, as the terminator needs one more byte: a 4-byte name fits from
    // a size of 5.
    if (subkey.size >= *size) return status::kMoreData;
    if (subkey.size != 0) std::memcpy(name, subkey.data, subkey.size);
    name[subkey.size] = '\0';
    *size = static_cast<uint32_t>(subkey.size);
    return status::kOk;
}

Status FuzzHost::RegistryCloseKey(RegistryKey key)
{
    if (key == kKey || key == kListKey) return status::kOk;
    return NullHost::RegistryCloseKey(key);
}

Status FuzzHost::OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                          bool* alreadyExisted)
{
    // Replies count even when all are used up, since only nextReply_ moves and the vector keeps
    // its entries. The device can then still be opened, and its controls fail.
    if (!hasFile_ && replies_.empty())
        return NullHost::OpenPath(path, access, share, disposition, handle, alreadyExisted);
    if (alreadyExisted != nullptr) *alreadyExisted = true;
    *handle = hasFile_ ? kFile : kDevice;
    // Each open starts the file from its beginning, also for a handle opened earlier.
    fileAt_ = 0;
    return status::kOk;
}

Status FuzzHost::Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t* returned)
{
    if (handle != kDevice) return NullHost::Control(handle, code, in, inSize, out, outSize, returned);
    // Set before the replies are checked, so a failing call reports 0 bytes as well.
    if (returned != nullptr) *returned = 0;
    if (nextReply_ >= replies_.size()) return status::kGenFailure;
    const ReplyBytes reply = replies_[nextReply_++];
    // A reply longer than the output buffer is cut and its tail is lost; the next call starts with
    // the next reply.
    const auto length = static_cast<uint32_t>(std::min<std::size_t>(reply.size, outSize));
    if (length != 0) std::memcpy(out, reply.data, length);
    if (returned != nullptr) *returned = length;
    return status::kOk;
}

Status FuzzHost::Read(HostHandle handle, void* data, uint32_t size, uint32_t* done)
{
    if (handle != kFile) return NullHost::Read(handle, data, size, done);
    // fileAt_ never passes the file's size, so the subtraction can't wrap. A 10-byte file read 4
    // bytes at a time gives 4, 4, 2 and then 0, still with a good status.
    const auto length = static_cast<uint32_t>(std::min<std::size_t>(file_.size - fileAt_, size));
    if (length != 0) std::memcpy(data, file_.data + fileAt_, length);
    fileAt_ += length;
    *done = length;
    return status::kOk;
}

Status FuzzHost::FileSize(HostHandle handle, uint64_t* size)
{
    if (handle != kFile) return NullHost::FileSize(handle, size);
    *size = file_.size;
    return status::kOk;
}

Status FuzzHost::ClosePath(HostHandle handle)
{
    if (handle == kFile || handle == kDevice) return status::kOk;
    return NullHost::ClosePath(handle);
}

Status FuzzHost::FindFile(const char* path)
{
    // Matches only the marker's full path under the directory that SystemDirectory reports, so the
    // two answers must stay in step.
    std::string marker = kSystemDirectory;
    marker += kArrayLibraryMarker;
    if (hasArrayLibrary_ && marker == path) return status::kOk;
    return NullHost::FindFile(path);
}

uint32_t FuzzHost::LogicalDriveMask()
{
    uint32_t mask = 0;
    for (uint32_t index = 0; index < kVolumeLetters; ++index) {
        // Bit 0 is A, so a volume E alone gives 0x10. A type of 0 means the letter is absent.
        if (volumeTypes_[index] != 0) mask |= 1u << index;
    }
    return mask;
}

uint32_t FuzzHost::DriveType(const char* root)
{
    const uint32_t index = VolumeIndex(root[0]);
    if (index == kVolumeLetters || volumeTypes_[index] == 0) return NullHost::DriveType(root);
    return volumeTypes_[index];
}

uint32_t FuzzHost::SystemDirectory(char* buffer, uint32_t size)
{
    if (!hasArrayLibrary_) return NullHost::SystemDirectory(buffer, size);
    const auto length = static_cast<uint32_t>(sizeof kSystemDirectory - 1);
    // As Windows does, a short buffer gets the size needed with the terminator, a good one the
    // length without it: the path has 19 characters, so a size of 19 returns 20 and a size of 20
    // returns 19.
    if (length >= size) return length + 1;
    std::memcpy(buffer, kSystemDirectory, length + 1);
    return length;
}

Status FuzzHost::OpenLibrary(const char* name, HostHandle* library)
{
    if (!hasArrayLibrary_ || std::strcmp(name, kArrayLibraryName) != 0) return NullHost::OpenLibrary(name, library);
    *library = kLibrary;
    return status::kOk;
}

Status FuzzHost::LibraryFunction(HostHandle library, const char* name, void** function)
{
    // Stand-ins for the functions' addresses: the calls go through
    // ArrayLibraryCalls.
    static const char kFunctions[kArrayFunctionCount] = {};
    // The handle is part of the loop condition, so a foreign handle skips the search and goes to
    // NullHost. Each known name gets the address of its own array element, which keeps the
    // pointers non-null and distinct.
    for (uint32_t i = 0; library == kLibrary && i < kArrayFunctionCount; ++i) {
        if (std::strcmp(name, ArrayFunctionName(static_cast<ArrayFunction>(i))) != 0) continue;
        *function = const_cast<char*>(&kFunctions[i]);
        return status::kOk;
    }
    return NullHost::LibraryFunction(library, name, function);
}

Status FuzzHost::CloseLibrary(HostHandle library)
{
    if (library == kLibrary) return status::kOk;
    return NullHost::CloseLibrary(library);
}

ArrayLibrary* FuzzHost::ArrayLibraryCalls(HostHandle library)
{
    // Still there when the host is cleared: the calls then fail.
    if (library == kLibrary) return &arrayLibrary_;
    return NullHost::ArrayLibraryCalls(library);
}

} // namespace veldrane::fuzz
