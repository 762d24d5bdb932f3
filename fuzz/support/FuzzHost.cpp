#include "fuzz/support/FuzzHost.h"

#include <algorithm>
#include <cstring>

namespace veldrane::fuzz {

void FuzzHost::AnswerFile(const uint8_t* data, std::size_t size)
{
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

void FuzzHost::Clear()
{
    hasFile_ = false;
    hasValue_ = false;
    replies_.clear();
    nextReply_ = 0;
}

Status FuzzHost::RegistryOpenKey(RegistryKey parent, const char* subkey, RegistryKey* key)
{
    if (!hasValue_ || parent != 0 || subkey_ != subkey) return NullHost::RegistryOpenKey(parent, subkey, key);
    *key = kKey;
    return status::kOk;
}

Status FuzzHost::RegistryQueryValue(RegistryKey key, const char* name, void* data, uint32_t* size)
{
    if (!hasValue_ || key != kKey || name_ != name) return NullHost::RegistryQueryValue(key, name, data, size);
    if (value_.size > *size) return status::kMoreData;
    if (value_.size != 0) std::memcpy(data, value_.data, value_.size);
    *size = static_cast<uint32_t>(value_.size);
    return status::kOk;
}

Status FuzzHost::RegistryCloseKey(RegistryKey key)
{
    if (key == kKey) return status::kOk;
    return NullHost::RegistryCloseKey(key);
}

Status FuzzHost::OpenPath(const char* path, uint32_t access, uint32_t share, uint32_t disposition, HostHandle* handle,
                          bool* alreadyExisted)
{
    if (!hasFile_ && replies_.empty())
        return NullHost::OpenPath(path, access, share, disposition, handle, alreadyExisted);
    if (alreadyExisted != nullptr) *alreadyExisted = true;
    *handle = hasFile_ ? kFile : kDevice;
    fileAt_ = 0;
    return status::kOk;
}

Status FuzzHost::Control(HostHandle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t* returned)
{
    if (handle != kDevice) return NullHost::Control(handle, code, in, inSize, out, outSize, returned);
    if (returned != nullptr) *returned = 0;
    if (nextReply_ >= replies_.size()) return status::kGenFailure;
    const ReplyBytes reply = replies_[nextReply_++];
    const auto length = static_cast<uint32_t>(std::min<std::size_t>(reply.size, outSize));
    if (length != 0) std::memcpy(out, reply.data, length);
    if (returned != nullptr) *returned = length;
    return status::kOk;
}

Status FuzzHost::Read(HostHandle handle, void* data, uint32_t size, uint32_t* done)
{
    if (handle != kFile) return NullHost::Read(handle, data, size, done);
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

} // namespace veldrane::fuzz
