// The shared library as its callers load it: the C exports and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "raycode/RayCode.h"

namespace {

// Ties the handle to the scope of a test. Symbols looked up through it are valid only while the
// object lives, and a failed load leaves null, which the destructor skips.
struct Library {
    void* handle = dlopen(RAYCODE_SO, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle) dlclose(handle);
    }
};

TEST(SharedLibrary, ExportsTheCInterfaceOnly) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    const char* exports[] = {"ConvertFromString", "ConvertToString", "ConvertToECF", "ConvertToHEX", "ConvertToSIF",
                             "Hex2SIF", "IxuSIF2HEX", "GetIRType", "IsValidIRCode", "CleanupIRCmd", "VKQ_APIVersion",
                             "VKQ_RequestVKQ_APISoftwareVersion", "VKQ_GetLastError", "VKQ_IR2SIF", "VKQ_SIF2IR",
                             "VKQ_IsIRvalid", "VKQ_IsSIFvalid", "ZMT_GetJobName", "ZMT_GetLastError",
                             "ZMT_GetProgress", "RayCode_Free"};
    for (const char* name : exports) EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    // dlsym looks names up as they stand in the symbol table, so the C++ functions are given in
    // mangled form.
    for (const char* hidden : {"_ZN7raycode17ResetRayCodeStateEv", "_ZN7raycode2StEv", "VKQ_ValidateECF"})
        EXPECT_EQ(dlsym(lib.handle, hidden), nullptr) << hidden;
}

TEST(SharedLibrary, CompilerRoadThroughTheExports) {
    // The compiler's calls: text into a record, then the record into ECF.
    std::vector<uint8_t> a(RAYCODE_OUTPUT_ROOM), b(RAYCODE_OUTPUT_ROOM);
    // The records point into the vectors, which must outlive them; the caller provides the output
    // room.
    IrData in{0, 0, a.data()}, out{0, 0, b.data()};
    ASSERT_EQ(ConvertFromString("5000 0000 0000 0001 0005 000c", &in), RAYCODE_OK);
    EXPECT_EQ(in.format, IR_FORMAT_HEX);
    ASSERT_EQ(ConvertToECF(&in, &out), RAYCODE_OK);
    EXPECT_EQ(out.format, IR_FORMAT_ECF);
    EXPECT_EQ(out.pdata[0], 0xFF);
    EXPECT_EQ(GetIRType(&out), IR_FORMAT_ECF);
    EXPECT_EQ(VKQ_GetLastError(), nullptr);
    // The protected text is still read into a record without error. The refusal comes from the
    // conversion after it, which is why the two results differ.
    ASSERT_EQ(ConvertFromString("EECF 0011", &in), RAYCODE_OK);
    EXPECT_EQ(ConvertToECF(&in, &out), RAYCODE_ERR_INVALID);
    char* e = VKQ_GetLastError();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e, "Error ConvertToECF 002: IrData->format is protected IR!");
    // The message is handed over to the caller and goes back through the library's own release
    // function.
    RayCode_Free(e);
}

}  // namespace
