// A host's own libtiff handlers are its business: the library sets handlers
// for each file it opens and never touches or calls the process-wide ones.
#include "common/Messages.h"
#include "group/GoodSpriteGroup.h"
#include "image/FrameFileLoader.h"
#include "image/TiffFrameLoader.h"
#include "support/InDirectory.h"
#include "support/RunProgram.h"
#include "support/TiffFixture.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::InDirectory;
namespace fs = std::filesystem;
using testing_support::LoadedImage;
using testing_support::TempDir;

int hostWarnings = 0;
int hostErrors = 0;

void HostWarning(const char*, const char*, va_list)
{
    ++hostWarnings;
}

void HostError(const char*, const char*, va_list)
{
    ++hostErrors;
}

TEST(HostTiffHandlers, StayInPlaceAndAreNeverCalledByImportsOrLoads)
{
    TempDir dir;
    fs::copy(EXAMPLES_DIR, dir.Path(), fs::copy_options::recursive);
    const std::vector<uint8_t> opaque = [] {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 32 * 32; ++i)
            rgba.insert(rgba.end(), {200, 40, 40, 255});
        return rgba;
    }();
    // A frame that makes libtiff warn, a shadow and a frame it cannot decode.
    const fs::path warns = dir / "1/gg01a.1.tif";
    testing_support::WriteTiffRGBA(warns, 32, 32, opaque, {.rowsPerStrip = 8, .unknownTag = true});
    for (const char* name : {"1/gg01s.2.tif", "1/gg01a.3.tif"}) {
        testing_support::WriteTiffRGBA(dir / name, 32, 32, opaque, {.rowsPerStrip = 8});
        testing_support::DamageTiffStrip(dir / name, 1);
    }
    const fs::path damaged = dir / "1/gg01a.3.tif";

    const TIFFErrorHandler previousWarning = TIFFSetWarningHandler(HostWarning);
    const TIFFErrorHandler previousError = TIFFSetErrorHandler(HostError);
    std::string errTexts;
    {
        ScopedMessageSink sink([&](MessageStream stream, std::string_view text) {
            if (stream == MessageStream::Err)
                errTexts += text;
        });
        InDirectory in(dir.Path());
        GoodSpriteGroup group(5);
        EXPECT_EQ(group.Import(1), 1);
        EXPECT_TRUE(group.Save("gg01.spr"));
        GoodSpriteGroup loaded(5);
        EXPECT_TRUE(loaded.LoadFull("gg01.spr"));

        for (const fs::path& path : {warns, damaged}) {
            uint16_t width = 0, height = 0;
            LoadedImage image(LoadTiffFrame(path.c_str(), width, height));
            image.reset(LoadTiffFrameRGBA(path.c_str(), width, height));
            (void)LoadTiffFrameExplained(path.c_str());
            (void)LoadFrameFile(path.c_str());
        }
    }
    EXPECT_EQ(TIFFSetWarningHandler(previousWarning), &HostWarning);
    EXPECT_EQ(TIFFSetErrorHandler(previousError), &HostError);
    EXPECT_EQ(hostWarnings, 0);
    EXPECT_EQ(hostErrors, 0);
    // libtiff did complain: to the thread's sink.
    EXPECT_NE(errTexts.find("Read error"), std::string::npos) << errTexts;

    // The files do make libtiff call the handlers of a plain open.
    TIFFSetWarningHandler(HostWarning);
    TIFFClose(TIFFOpen(warns.c_str(), "r"));
    TIFFSetWarningHandler(previousWarning);
    EXPECT_GT(hostWarnings, 0);
}

} // namespace
