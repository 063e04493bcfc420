#include "tools/datakit/ScreenFiles.h"

#include "base/BinaryIO.h"
#include "engine/core/BuiltinParams.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/GameFiles.h"
#include "tools/datakit/MenuFiles.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include <cairo.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// libjpeg's header needs the standard types declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
// The palette.
constexpr uint32_t kPaper = 0xFFFFFCF2;  // the bubble
constexpr uint32_t kGold = 0xFFE8C46A;   // the loading marks
constexpr uint32_t kTitle = 0xFFF6EEDA;  // the logos' words
constexpr uint32_t kShadow = 0xFF000000; // the flashlight's dark

// The flat colours the screens are filled with (the end-to-end tests look for them).
constexpr uint32_t kSplashColor = 0xFF102848;
constexpr uint32_t kPublisherColor = 0xFF5A1414;
constexpr uint32_t kStudioColor = 0xFF143C24;
constexpr uint32_t kCollectionColor = 0xFF2E1A4A;

// The virtual screen the full-screen pictures are designed for; a picture of another (power-of-two) size is
// stretched over it, so it is drawn squeezed to come out right.
constexpr double kScreenWidth = 1024, kScreenHeight = 768;

// Draws in screen units on a picture of width x height that the game stretches over the whole screen.
void ScreenScale(cairo_t* cr, int width, int height)
{
    cairo_scale(cr, width / kScreenWidth, height / kScreenHeight);
}

// A full-screen card: a flat colour, an emblem in a ring at the middle and a bar under it. (No words: the
// toy text of cairo keeps fontconfig's memory to the end.)
void Card(cairo_t* cr, int width, int height, uint32_t color, const std::function<void(cairo_t*)>& emblem)
{
    ScreenScale(cr, width, height);
    cairo_rectangle(cr, 0, 0, kScreenWidth, kScreenHeight);
    Fill(cr, color);
    cairo_arc(cr, kScreenWidth / 2, 330, 150, 0, 2 * M_PI);
    SetSourceColor(cr, kTitle);
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, kScreenWidth / 2, 330);
    emblem(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, kScreenWidth / 2 - 220, 560, 440, 14);
    Fill(cr, kTitle);
}

void DrawPublisher(cairo_t* cr, int w, int h)
{
    Card(cr, w, h, kPublisherColor, [](cairo_t* c) {
        Polygon(c, {{-90, -70}, {-40, -70}, {0, 40}, {40, -70}, {90, -70}, {20, 100}, {-20, 100}});
        Fill(c, kTitle);
    });
}

void DrawStudio(cairo_t* cr, int w, int h)
{
    Card(cr, w, h, kStudioColor, [](cairo_t* c) {
        // A tower with its battlements.
        Polygon(c, {{-50, 110},
                    {-50, -60},
                    {-70, -60},
                    {-70, -110},
                    {-40, -110},
                    {-40, -85},
                    {-15, -85},
                    {-15, -110},
                    {15, -110},
                    {15, -85},
                    {40, -85},
                    {40, -110},
                    {70, -110},
                    {70, -60},
                    {50, -60},
                    {50, 110}});
        Fill(c, kTitle);
    });
}

void DrawCollection(cairo_t* cr, int w, int h)
{
    Card(cr, w, h, kCollectionColor, [](cairo_t* c) {
        for (int i = 0; i < 10; ++i)
        {
            const double angle = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 45 : 115;
            cairo_line_to(c, r * std::cos(angle), r * std::sin(angle));
        }
        cairo_close_path(c);
        Fill(c, kTitle);
    });
}

void DrawSplash(cairo_t* cr, int w, int h)
{
    ScreenScale(cr, w, h);
    cairo_rectangle(cr, 0, 0, kScreenWidth, kScreenHeight);
    Fill(cr, kSplashColor);
    // A crescent moon over a hill.
    cairo_arc(cr, 512, 300, 140, 0, 2 * M_PI);
    Fill(cr, kGold);
    cairo_arc(cr, 570, 260, 120, 0, 2 * M_PI);
    Fill(cr, kSplashColor);
    cairo_arc(cr, 512, 900, 420, M_PI, 2 * M_PI);
    Fill(cr, 0xFF0A1830);
}

// The screens behind the loading indicators and the black layer: opaque (the black layer takes its alpha).
void DrawBackground(cairo_t* cr, int w, int h)
{
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, h);
    AddColorStop(shade, 0, 0xFF2C3550);
    AddColorStop(shade, 1, 0xFF1C2233);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    SetSourceColor(cr, 0x18FFFFFF);
    cairo_set_line_width(cr, 2);
    for (int d = -h; d < w; d += 16)
    {
        cairo_move_to(cr, d, h);
        cairo_line_to(cr, d + h, 0);
    }
    cairo_stroke(cr);
}

// A loading mark: dots round a circle growing clockwise from the top, so that a mirrored one turns the
// other way.
void DrawLoading(cairo_t* cr, int w, int, int dots)
{
    const double c = w / 2.0, ring = w * 0.36;
    for (int i = 0; i < dots; ++i)
    {
        const double angle = -M_PI / 2 + 2 * M_PI * i / dots, grow = (i + 1.0) / dots;
        cairo_arc(cr, c + ring * std::cos(angle), c + ring * std::sin(angle), w * (0.03 + 0.07 * grow), 0, 2 * M_PI);
        SetSourceColor(cr, (uint32_t(0x40 + 0xBF * grow) << 24) | (kGold & 0xFFFFFF));
        cairo_fill(cr);
    }
}

// A soft ring, white: the touch marks take their colour from the game parameters.
void DrawTouch(cairo_t* cr, int w, int)
{
    const double c = w / 2.0;
    cairo_pattern_t* ring = cairo_pattern_create_radial(c, c, 0, c, c, c);
    AddColorStop(ring, 0.0, 0x00FFFFFF);
    AddColorStop(ring, 0.55, 0x30FFFFFF);
    AddColorStop(ring, 0.75, 0xE0FFFFFF);
    AddColorStop(ring, 1.0, 0x00FFFFFF);
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
}

// A bubble corner: a quarter disc round the picture's inner corner (cx, cy).
void DrawBubbleCorner(cairo_t* cr, int w, double cx, double cy)
{
    cairo_arc(cr, cx, cy, w, 0, 2 * M_PI);
    Fill(cr, kPaper);
}

void DrawBubbleBody(cairo_t* cr, int w, int h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    Fill(cr, kPaper);
}

// The arrow hangs from its top edge, at the bubble's bottom, and points down to the left (the bubble
// mirrors it for the other side).
void DrawBubbleArrow(cairo_t* cr, int w, int h)
{
    Polygon(cr, {{w * 0.25, 0}, {double(w), 0}, {0, double(h)}});
    Fill(cr, kPaper);
}

// The dark around the lit circle: clear inside, black from the rim out to the corners.
void DrawFlashlight(cairo_t* cr, int w, int)
{
    const double c = w / 2.0;
    cairo_pattern_t* light = cairo_pattern_create_radial(c, c, 0, c, c, c);
    AddColorStop(light, 0.0, kShadow & 0x00FFFFFF);
    AddColorStop(light, 0.6, kShadow & 0x00FFFFFF);
    AddColorStop(light, 1.0, kShadow);
    cairo_rectangle(cr, 0, 0, w, w);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
}

using FPaint = std::function<void(cairo_t* cr, int width, int height)>;

struct SScreenPicture
{
    SMenuPicture m_Name; // where the engine's game parameters put it
    FPaint m_pfPaint;
};

const std::vector<SScreenPicture>& ScreenPictures()
{
    static const std::vector<SScreenPicture> pictures = {
        {{"LOADING", "BACKGROUND_TEXTURE_FILE_NAME", "dlg_background.png", 256, 256}, DrawBackground},
        {{"LOADING", "LOADING_SMALL_TEXTURE_FILE_NAME", "loading_lower_right.png", 128, 128},
         [](cairo_t* cr, int w, int h) { DrawLoading(cr, w, h, 8); }},
        {{"LOADING", "LOADING_BIG_TEXTURE_FILE_NAME", "loading_centered.png", 256, 256},
         [](cairo_t* cr, int w, int h) { DrawLoading(cr, w, h, 12); }},
        {{"LOGOS_INTRO", "LOGO_TEXTURE_PUBLISHER", "textures/logo_publisher.png", 512, 512}, DrawPublisher},
        {{"LOGOS_INTRO", "LOGO_TEXTURE_STUDIO", "textures/logo_studio.png", 512, 512}, DrawStudio},
        {{"LOGOS_INTRO", "LOGO_TEXTURE_COLLECTION", "textures/logo_collection.png", 512, 512}, DrawCollection},
        {{"TOUCH_SCREEN", "TOUCH_TEXTURE_FILE_NAME", "touch.png", 64, 64}, DrawTouch},
        {{"BUBBLE_TEXT", "DLG_UPPER_LEFT_TEXTURE_FILE_NAME", "bubble_up_left.png", 32, 32},
         [](cairo_t* cr, int w, int) { DrawBubbleCorner(cr, w, w, w); }},
        {{"BUBBLE_TEXT", "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", "bubble_up_right.png", 32, 32},
         [](cairo_t* cr, int w, int) { DrawBubbleCorner(cr, w, 0, w); }},
        {{"BUBBLE_TEXT", "DLG_LOWER_LEFT_TEXTURE_FILE_NAME", "bubble_bottom_left.png", 32, 32},
         [](cairo_t* cr, int w, int) { DrawBubbleCorner(cr, w, w, 0); }},
        {{"BUBBLE_TEXT", "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", "bubble_bottom_right.png", 32, 32},
         [](cairo_t* cr, int w, int) { DrawBubbleCorner(cr, w, 0, 0); }},
        // The edges and the body: one picture that tiles.
        {{"BUBBLE_TEXT", "DLG_BODY_TEXTURE_FILE_NAME", "bubble_body.png", 32, 32}, DrawBubbleBody},
        {{"BUBBLE_TEXT", "BUBBLE_ARROW_TEXTURE_FILE_NAME", "bubble_arrow.png", 64, 64}, DrawBubbleArrow},
        {{"FLASHLIGHT", "FLASHLIGHT_TEXTURE_FILE_NAME", "flashlight.png", 256, 256}, DrawFlashlight},
    };
    return pictures;
}

bool Paint(CPicture& picture, int width, int height, const FPaint& paint)
{
    if (!picture.Create(width, height))
        return false;
    cairo_t* cr = cairo_create(picture.Surface());
    paint(cr, width, height);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(picture.Surface());
    return ok;
}

// libjpeg reports a fatal error through error_exit, which must not return: back to the encoder's setjmp.
struct SJpegError
{
    jpeg_error_mgr m_Manager;
    std::jmp_buf m_Jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<SJpegError*>(info->err)->m_Jump, 1);
}

// The encoder's part that may jump: nothing here owns memory that the jump would lose (libjpeg's own goes
// with jpeg_destroy_compress, the output buffer with free).
bool CompressJpeg(jpeg_compress_struct& info, SJpegError& error, const std::vector<uint8_t>& rgb, int width, int height,
                  int quality, unsigned char*& buffer, unsigned long& size)
{
    if (setjmp(error.m_Jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * size_t(width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// A picture of the built-in names, drawn and added to the packer.
bool AddScreenPicture(CDataKit& kit, const SScreenPicture& entry)
{
    const std::string name = MenuPictureName(entry.m_Name);
    CPicture picture;
    std::vector<uint8_t> png;
    if (!Paint(picture, entry.m_Name.m_nWidth, entry.m_Name.m_nHeight, entry.m_pfPaint) || !picture.EncodePng(png))
        return kit.Error(name + ": the picture cannot be drawn");
    return kit.Add(name, std::move(png));
}

// The virtual size of the game (CAMERA DEFAULT_WIDTH and DEFAULT_HEIGHT of its built-in parameters).
void VirtualSize(uint32_t& width, uint32_t& height)
{
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    int64_t w = 1024, h = 768;
    builtin.Int("CAMERA", "DEFAULT_WIDTH", 1, 4096, w, false);
    builtin.Int("CAMERA", "DEFAULT_HEIGHT", 1, 4096, h, false);
    width = uint32_t(w);
    height = uint32_t(h);
}

// One layered menu: its description's scene and layers, the raw file, the pictures and the model.
bool BuildLayeredMenu(CDataKit& kit, const char* key, uint32_t index)
{
    std::string file, text;
    if (!kit.Sample().String("INTERFACE", key, file) || !kit.ReadSampleFile(file, text))
        return false;
    CSampleText t(text, file);
    SSceneDesc scene;
    SLayeredMenuDesc menu;
    ReadSceneDesc(t, scene);
    ReadLayeredMenuDesc(t, scene, menu);
    t.CheckKnownKeys();
    for (const std::string& e : t.Errors())
        kit.Error(e);
    if (!t.Errors().empty())
        return false;

    const SSceneFileNames names{LayeredMenuEntry(index), LayeredMenuTextureFolder(index), LayeredMenuModelName(index),
                                "", true};
    std::vector<uint8_t> raw = RawFileHeader(kit.ApplicationName());
    for (const std::vector<uint8_t>& part : {SceneBodyBytes(scene), LayeredMenuBodyBytes(menu)})
        raw.insert(raw.end(), part.begin(), part.end());
    bool ok = kit.Add(names.m_strRaw, std::move(raw));
    ok = AddScenePictures(kit, file, scene, names) && ok;
    return AddSceneModels(kit, file, scene, names) && ok;
}
} // namespace

bool ReadLayeredMenuDesc(CSampleText& t, const SSceneDesc& scene, SLayeredMenuDesc& out)
{
    const char* s = "LAYERS";
    const size_t errors = t.Errors().size();
    t.Declare(s, {"COUNT", "X_OFFSET", "Y_OFFSET", "FLAGS", "LAYER_#_OBJECT", "LAYER_#_SKIP_ON_ANIMATION",
                  "LAYER_#_SKIP_ON_POINTER", "LAYER_#_SCALE", "LAYER_#_DX", "LAYER_#_DY"});
    t.Float(s, "X_OFFSET", out.m_fOffsetX);
    t.Float(s, "Y_OFFSET", out.m_fOffsetY);
    int64_t v = 0;
    if (t.Int(s, "FLAGS", 0, UINT32_MAX, v, false))
        out.m_dwFlags = uint32_t(v);
    int64_t count = 0;
    if (!t.Int(s, "COUNT", 1, 256, count))
        return false;
    for (int64_t i = 0; i < count; ++i)
    {
        const std::string layer = "LAYER_" + std::to_string(i) + "_";
        const auto key = [&](const char* part) { return layer + part; };
        SMenuLayerDesc l;
        std::string name;
        if (t.String(s, key("OBJECT").c_str(), name))
        {
            const auto found = std::find_if(scene.m_Objects.begin(), scene.m_Objects.end(),
                                            [&](const SObjectDesc& o) { return o.m_Name == name; });
            if (found == scene.m_Objects.end())
                t.Fail(s, key("OBJECT").c_str(), "\"" + name + "\" is no object of the scene");
            l.m_nGroup = int32_t(found - scene.m_Objects.begin());
        }
        if (t.Int(s, key("SKIP_ON_ANIMATION").c_str(), 0, 1, v, false))
            l.m_bSkipOnAnimation = uint8_t(v);
        if (t.Int(s, key("SKIP_ON_POINTER").c_str(), 0, 1, v, false))
            l.m_bSkipOnPointer = uint8_t(v);
        t.Float(s, key("SCALE").c_str(), l.m_fScale, false);
        t.Float(s, key("DX").c_str(), l.m_fDx, false);
        t.Float(s, key("DY").c_str(), l.m_fDy, false);
        out.m_Layers.push_back(l);
    }
    return t.Errors().size() == errors;
}

std::vector<uint8_t> LayeredMenuBodyBytes(const SLayeredMenuDesc& menu)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U32(uint32_t(menu.m_Layers.size()));
    for (const SMenuLayerDesc& l : menu.m_Layers)
    {
        w.U32(uint32_t(l.m_nGroup));
        w.U8(l.m_bSkipOnAnimation);
        w.U8(l.m_bSkipOnPointer);
        w.U16(0);
        w.F32(l.m_fScale);
        w.F32(l.m_fDx);
        w.F32(l.m_fDy);
    }
    w.F32(menu.m_fOffsetX);
    w.F32(menu.m_fOffsetY);
    w.U32(menu.m_dwFlags);
    return sink.m_Bytes;
}

std::string LayeredMenuModelName(uint32_t index)
{
    return RawEntryName("_menu_" + std::to_string(index) + ".obj.3dx");
}

std::string LayeredMenuTextureFolder(uint32_t index)
{
    return "interface/menu_" + std::to_string(index);
}

std::string SplashFileName(uint32_t splash, uint32_t width, uint32_t height)
{
    return "splashscreen_" + std::to_string(splash) + "_" + std::to_string(width) + "x" + std::to_string(height) +
           ".jpg";
}

bool EncodeJpeg(const CPicture& picture, int quality, std::vector<uint8_t>& out)
{
    const int width = picture.Width(), height = picture.Height();
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t argb = picture.Pixel(x, y);
            rgb.insert(rgb.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)});
        }
    jpeg_compress_struct info{};
    SJpegError error{};
    info.err = jpeg_std_error(&error.m_Manager);
    error.m_Manager.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = CompressJpeg(info, error, rgb, width, height, quality, buffer, size);
    jpeg_destroy_compress(&info);
    if (ok && buffer)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok && !out.empty();
}

bool BuildScreens(CDataKit& kit)
{
    bool ok = true;
    for (const SScreenPicture& entry : ScreenPictures())
        ok = AddScreenPicture(kit, entry) && ok;

    // The splash: a JPEG beside the packer, named for the screen it is made for; the game takes only
    // power-of-two pictures, so it is a square the game stretches over that screen.
    uint32_t width = 0, height = 0;
    VirtualSize(width, height);
    CPicture splash;
    std::vector<uint8_t> jpeg;
    const std::string name = SplashFileName(1, width, height);
    if (!Paint(splash, 1024, 1024, DrawSplash) || !EncodeJpeg(splash, 90, jpeg))
        return kit.Error(name + ": the splash picture cannot be written");
    return kit.AddLooseFile(name, std::move(jpeg)) && ok;
}

bool BuildLayeredMenus(CDataKit& kit)
{
    const bool intro = BuildLayeredMenu(kit, "INTRO_MENU", 0);
    return BuildLayeredMenu(kit, "OUTRO_MENU", 1) && intro;
}
