/*
 * Turns the text of a scene description into an SSceneDesc and derives object outlines in scene
 * units from it. The public reader wraps the text in a CSampleText and hands it to the overload
 * that reads [SCENE] and then one [OBJECT_n] section per object through ReadObject. Problems
 * collect in the CSampleText while reading goes on, so one run can report many of them. The check
 * for unknown keys has to come after reading, because reading is also what makes keys known.
 * ShapeOutline and CollisionOutline work later on the finished descriptions and report nothing.
 */
#include "tools/datakit/SampleScene.h"

#include "tools/datakit/SampleText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
const std::vector<CSampleText::SWord> kFlagWords = {
    {"VISIBLE", SCENE_OBJECT_VISIBLE},           {"ACTIVE", SCENE_OBJECT_ACTIVE},
    {"WAITING", SCENE_OBJECT_WAITING},           {"FADING_IN", SCENE_OBJECT_FADING_IN},
    {"FADING_OUT", SCENE_OBJECT_FADING_OUT},     {"ALWAYS_WANTED", SCENE_OBJECT_ALWAYS_WANTED},
    {"SCREEN_SPACE", SCENE_OBJECT_SCREEN_SPACE},
};
const std::vector<CSampleText::SWord> kShapeWords = {
    {"BOX", uint32_t(EShape::Box)},
    {"ELLIPSE", uint32_t(EShape::Ellipse)},
    {"POLYGON", uint32_t(EShape::Polygon)},
    {"LANDSCAPE", uint32_t(EShape::Landscape)},
};
enum ECollision : uint32_t
{
    COLLISION_NONE,
    COLLISION_SHAPE,
    COLLISION_BOX,
};
const std::vector<CSampleText::SWord> kCollisionWords = {
    {"SHAPE", COLLISION_SHAPE}, {"BOX", COLLISION_BOX}, {"NONE", COLLISION_NONE}};

// An empty name fails as well, so a NAME key with nothing after it is reported by ReadObject.
bool ValidName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Twice the signed area of triangle a, b, c.
float Cross(const SPoint& a, const SPoint& b, const SPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Takes the turn at each run of three neighbouring corners, wrapping past the end, and refuses the
// list once two turns differ in sign. Either winding passes. For (0,0) (1,0) (0.2,0.2) (0,1) the
// first turn is 0.2 and the second -0.6, so the answer is false.
bool Convex(const std::vector<SPoint>& p)
{
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const float c = Cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
        const int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        // A corner in the middle of a straight edge, or a doubled corner, turns neither way and
        // must not decide the sign.
        if (s == 0)
            continue;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return sign != 0; // not all corners on one line
}

// Sizes and positions in scene units stay within what a picture of the engine can hold.
constexpr float kMaxSceneUnits = 4096.0f;

// A size read as a number: above 0 and at most kMaxSceneUnits.
void CheckSize(CSampleText& t, const char* section, const char* key, float value)
{
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(value > 0.0f && value <= kMaxSceneUnits))
        t.Fail(section, key, "must be above 0 and at most 4096");
}

// Fills one object from its section. A failed or absent read leaves its target as it was, so the
// defaults set in SObjectDesc, or just before a call here, stand for optional keys. Reading
// continues after a failure, to report the rest of the section as well.
void ReadObject(CSampleText& t, const std::string& sectionName, SObjectDesc& o)
{
    const char* s = sectionName.c_str();
    // Every shape's keys, so that one shape's key on another is not taken for a misspelling.
    t.Declare(s, {"NAME",          "KIND",          "CLASS",      "KEY",        "CLOSE_UP", "SPARE",    "MASK_INDEX",
                  "FLAGS",         "PARALLAX_X",    "PARALLAX_Y", "X",          "Y",        "WIDTH",    "HEIGHT",
                  "SHAPE",         "COLLISION",     "SKY_TOP",    "SKY_BOTTOM", "GROUND",   "HORIZON",  "COLOR",
                  "OUTLINE_COLOR", "OUTLINE_WIDTH", "POINTS",     "CENTER_X",   "CENTER_Y", "CENTER_Z", "TARGET_X",
                  "TARGET_Y",      "TARGET_Z",      "RADIUS"});
    SSceneObject& r = o.m_Record;
    if (t.String(s, "NAME", o.m_Name) && !ValidName(o.m_Name))
        t.Fail(s, "NAME", "\"" + o.m_Name + "\" must be lower-case letters, digits and \"_\"");
    // One 64-bit variable serves all the whole-number keys. The limits given to Int match each
    // field's width, so the casts below lose nothing; it is read only after a call that succeeded.
    int64_t v = 0;
    if (t.Int(s, "KIND", 0, UINT32_MAX, v))
        r.m_dwKind = uint32_t(v);
    if (t.Int(s, "CLASS", 0, 255, v, false))
        r.m_nClass = uint8_t(v);
    if (t.Int(s, "KEY", 0, UINT32_MAX, v, false))
        r.m_dwKey = uint32_t(v);
    if (t.Int(s, "CLOSE_UP", 0, 65535, v, false))
        r.m_wCloseUpLink = uint16_t(v);
    if (t.Int(s, "SPARE", 0, 255, v, false))
        r.m_nSpare = uint8_t(v);
    if (t.Int(s, "MASK_INDEX", 0, 255, v, false))
        r.m_nMaskIndex = uint8_t(v);
    t.Words(s, "FLAGS", kFlagWords, r.m_dwFlags, false);
    t.Float(s, "PARALLAX_X", r.m_fParallaxX, false);
    t.Float(s, "PARALLAX_Y", r.m_fParallaxY, false);

    t.Float(s, "X", o.m_fX);
    t.Float(s, "Y", o.m_fY);
    // The lower limit is 1 and not just above 0 as in CheckSize: an object has at least one unit
    // each way.
    if (t.Float(s, "WIDTH", o.m_fWidth) && !(o.m_fWidth >= 1.0f && o.m_fWidth <= 4096.0f))
        t.Fail(s, "WIDTH", "must be 1 to 4096");
    if (t.Float(s, "HEIGHT", o.m_fHeight) && !(o.m_fHeight >= 1.0f && o.m_fHeight <= 4096.0f))
        t.Fail(s, "HEIGHT", "must be 1 to 4096");

    uint32_t shape = 0;
    // A missing or unknown SHAPE leaves the default Box, and the keys below are then read as for a
    // box.
    if (t.Choice(s, "SHAPE", kShapeWords, shape))
        o.m_Shape = EShape(shape);
    // The default depends on the shape, so SHAPE must be read first: a landscape gets no collision
    // unless COLLISION asks for it, other shapes collide along their own outline.
    uint32_t collision = o.m_Shape != EShape::Landscape ? COLLISION_SHAPE : COLLISION_NONE;
    t.Choice(s, "COLLISION", kCollisionWords, collision, false);
    o.m_bCollision = collision != COLLISION_NONE;
    o.m_bBoxCollision = collision == COLLISION_BOX;

    if (o.m_Shape == EShape::Landscape)
    {
        t.Color(s, "SKY_TOP", o.m_dwSkyTop);
        t.Color(s, "SKY_BOTTOM", o.m_dwSkyBottom);
        t.Color(s, "GROUND", o.m_dwGround);
        if (t.Float(s, "HORIZON", o.m_fHorizon) && !(o.m_fHorizon >= 0.0f && o.m_fHorizon <= 1.0f))
            t.Fail(s, "HORIZON", "must be 0 to 1");
    }
    else
    {
        t.Color(s, "COLOR", o.m_dwColor);
        // Naming an outline colour is enough to get an outline 2 units wide. This must stand
        // before OUTLINE_WIDTH is read, so that a given width, 0 included, replaces the 2.
        if (t.Color(s, "OUTLINE_COLOR", o.m_dwOutlineColor, false))
            o.m_fOutlineWidth = 2.0f;
        if (t.Float(s, "OUTLINE_WIDTH", o.m_fOutlineWidth, false) && !(o.m_fOutlineWidth >= 0.0f))
            t.Fail(s, "OUTLINE_WIDTH", "must not be negative");
    }
    if (o.m_Shape == EShape::Polygon)
    {
        std::vector<float> points;
        if (t.Floats(s, "POINTS", points))
        {
            // The values are x y pairs in a flat list, so 6 numbers make the smallest polygon, a
            // triangle, and an odd count leaves a corner without its y.
            if (points.size() < 6 || points.size() % 2)
                t.Fail(s, "POINTS", "needs at least three x y pairs");
            else
            {
                for (size_t i = 0; i + 1 < points.size(); i += 2)
                    o.m_Corners.push_back({points[i], points[i + 1]});
                for (const SPoint& p : o.m_Corners)
                    if (p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1)
                        t.Fail(s, "POINTS", "corners are fractions of the box, 0 to 1");
                if (!Convex(o.m_Corners))
                    t.Fail(s, "POINTS", "the polygon must be convex");
            }
        }
    }

    // Where the effects start: the middle of the box unless told.
    r.m_vCentre[0] = o.m_fX + o.m_fWidth / 2;
    r.m_vCentre[1] = o.m_fY + o.m_fHeight / 2;
    t.Float(s, "CENTER_X", r.m_vCentre[0], false);
    t.Float(s, "CENTER_Y", r.m_vCentre[1], false);
    t.Float(s, "CENTER_Z", r.m_vCentre[2], false);
    // The target is copied after the CENTER keys and before the TARGET keys, so it follows a
    // centre that was moved. With X 100 and WIDTH 50 the centre is 125; CENTER_X 130 moves both to
    // 130, and TARGET_X then changes the target alone.
    for (int k = 0; k < 3; ++k)
        r.m_vTarget[k] = r.m_vCentre[k];
    t.Float(s, "TARGET_X", r.m_vTarget[0], false);
    t.Float(s, "TARGET_Y", r.m_vTarget[1], false);
    t.Float(s, "TARGET_Z", r.m_vTarget[2], false);
    // Half the longer side unless RADIUS is given: a box of 200 by 80 gets 100.
    r.m_fRadius = std::max(o.m_fWidth, o.m_fHeight) / 2;
    if (t.Float(s, "RADIUS", r.m_fRadius, false))
        CheckSize(t, s, "RADIUS", r.m_fRadius);
}
} // namespace

// Reads a description that holds a scene and nothing else. The errors are appended to what the
// caller's list already holds, and out is written only when there were none.
bool ReadSceneDesc(const std::string& text, const std::string& label, SSceneDesc& out, std::vector<std::string>& errors)
{
    CSampleText t(text, label);
    SSceneDesc scene;
    ReadSceneDesc(t, scene);
    t.CheckKnownKeys();
    errors.insert(errors.end(), t.Errors().begin(), t.Errors().end());
    if (!t.Errors().empty())
        return false;
    out = std::move(scene);
    return true;
}

// Counts just the errors added here, since the caller's text may already carry some from other
// sections. Unlike the reader above, it replaces out even on failure, so the result may be used
// only after true.
bool ReadSceneDesc(CSampleText& t, SSceneDesc& out)
{
    const size_t errorsBefore = t.Errors().size();
    t.Declare("SCENE", {"WIDTH", "HEIGHT", "VALUE", "OBJECTS", "ORDER"});
    SSceneDesc scene;
    if (t.Float("SCENE", "WIDTH", scene.m_fWidth))
        CheckSize(t, "SCENE", "WIDTH", scene.m_fWidth);
    if (t.Float("SCENE", "HEIGHT", scene.m_fHeight))
        CheckSize(t, "SCENE", "HEIGHT", scene.m_fHeight);
    int64_t v = 0;
    if (t.Int("SCENE", "VALUE", 0, UINT32_MAX, v, false))
        scene.m_dwValue = uint32_t(v);
    // Order entries are 16-bit object numbers.
    if (!t.Int("SCENE", "OBJECTS", 1, 65535, v))
        t.Declare("OBJECT_#", {"*"}); // unread, so not reported again
    else
    {
        // Sized before reading, so object i always comes from section OBJECT_i, even when some
        // sections are faulty.
        scene.m_Objects.resize(size_t(v));
        std::set<std::string> names;
        for (size_t i = 0; i < scene.m_Objects.size(); ++i)
        {
            const std::string section = "OBJECT_" + std::to_string(i);
            ReadObject(t, section, scene.m_Objects[i]);
            const std::string& name = scene.m_Objects[i].m_Name;
            // Empty names are passed over: NAME was already reported as missing or malformed, and
            // two such objects would otherwise count as duplicates.
            if (!name.empty() && !names.insert(name).second)
                t.Fail(section.c_str(), "NAME", "\"" + name + "\" is used by another object");
        }
        std::vector<int64_t> order;
        // v still holds the object count here, so entries run from 0 to count - 1 and fit 16 bits.
        // Without a usable ORDER the objects keep their section order; a malformed one has been
        // reported by then.
        if (t.Ints("SCENE", "ORDER", 0, v - 1, order, false))
        {
            if (order.size() != scene.m_Objects.size())
                t.Fail("SCENE", "ORDER", "needs one object number per object");
            for (int64_t i : order)
                scene.m_Order.push_back(uint16_t(i));
        }
        else
            for (size_t i = 0; i < scene.m_Objects.size(); ++i)
                scene.m_Order.push_back(uint16_t(i));
    }
    out = std::move(scene);
    return t.Errors().size() == errorsBefore;
}

namespace
{
// Starts at X, Y and goes along the width first, which turns the same way as the ellipse in
// ShapeOutline.
std::vector<SPoint> BoxOutline(const SObjectDesc& o)
{
    return {{o.m_fX, o.m_fY},
            {o.m_fX + o.m_fWidth, o.m_fY},
            {o.m_fX + o.m_fWidth, o.m_fY + o.m_fHeight},
            {o.m_fX, o.m_fY + o.m_fHeight}};
}
} // namespace

// Looks only at which outline applies. Whether the object collides at all is m_bCollision, which
// the caller has to test.
std::vector<SPoint> CollisionOutline(const SObjectDesc& o)
{
    return o.m_bBoxCollision ? BoxOutline(o) : ShapeOutline(o);
}

// The corners come in order around the shape and the first is not repeated at the end. A polygon
// keeps the winding of its description.
std::vector<SPoint> ShapeOutline(const SObjectDesc& o)
{
    std::vector<SPoint> out;
    switch (o.m_Shape)
    {
    case EShape::Box:
    case EShape::Landscape:
        out = BoxOutline(o);
        break;
    case EShape::Ellipse:
        for (int i = 0; i < kEllipseSides; ++i)
        {
            // Equal steps of angle from the right-hand end: point 0 is at X + WIDTH, Y + HEIGHT /
            // 2, and point 8 of 32, a quarter turn on, at X + WIDTH / 2, Y + HEIGHT.
            const double a = 2.0 * M_PI * i / kEllipseSides;
            out.push_back({float(o.m_fX + o.m_fWidth * (0.5 + 0.5 * std::cos(a))),
                           float(o.m_fY + o.m_fHeight * (0.5 + 0.5 * std::sin(a)))});
        }
        break;
    case EShape::Polygon:
        // Fractions scale with the box: x 0.5 in a box at X 100 with WIDTH 40 lands on 120.
        for (const SPoint& p : o.m_Corners)
            out.push_back({o.m_fX + o.m_fWidth * p.x, o.m_fY + o.m_fHeight * p.y});
        break;
    }
    return out;
}
