// A scene of the sample game as its description file gives it: the picture's size, the object records
// the engine reads, and how datakit draws each object and shapes its collision.
#pragma once

#include "engine/3d/Scene.h"

#include <cstdint>
#include <string>
#include <vector>

enum class EShape
{
    Box,
    Ellipse,
    Polygon,   // convex, corners as fractions of the box
    Landscape, // a sky over a meadow
};

struct SPoint
{
    float x, y;
};

struct SObjectDesc
{
    std::string m_Name;
    SSceneObject m_Record{}; // what the raw body holds for it
    float m_fX = 0, m_fY = 0, m_fWidth = 0, m_fHeight = 0;
    EShape m_Shape = EShape::Box;
    std::vector<SPoint> m_Corners; // polygon corners, fractions of the box
    uint32_t m_dwColor = 0xFFFFFFFF;
    uint32_t m_dwOutlineColor = 0;
    float m_fOutlineWidth = 0; // 0: no outline
    uint32_t m_dwSkyTop = 0, m_dwSkyBottom = 0, m_dwGround = 0;
    float m_fHorizon = 0.5f;
    bool m_bCollision = true;
    bool m_bBoxCollision = false; // clickable over its whole box (an occluder's mask says where it is opaque)
};

struct SSceneDesc
{
    float m_fWidth = 0, m_fHeight = 0;
    uint32_t m_dwValue = 0;
    std::vector<SObjectDesc> m_Objects;
    std::vector<uint16_t> m_Order;
};

class CSampleText;

// Reads a scene description (label names it in messages). false, with every problem found in errors, when
// anything is missing or wrong.
bool ReadSceneDesc(const std::string& text, const std::string& label, SSceneDesc& out,
                   std::vector<std::string>& errors);
// Reads the scene's sections of a description that holds more (a level's), reporting into it; the caller
// checks the keys once every part is read. false when this part added a problem.
bool ReadSceneDesc(CSampleText& text, SSceneDesc& out);

// An object's outline in scene units: the box's four corners, the polygon's corners, or the ellipse as a
// polygon of kEllipseSides; a landscape covers its box.
constexpr int kEllipseSides = 32;
std::vector<SPoint> ShapeOutline(const SObjectDesc& object);
// The outline its collision shape covers: its box or its shape's outline.
std::vector<SPoint> CollisionOutline(const SObjectDesc& object);
