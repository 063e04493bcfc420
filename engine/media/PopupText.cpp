#include "engine/media/PopupText.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/CallbackContainer.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "engine/world/ManagedWorld.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"
#include "engine/media/PopupTextHost.h"
#include "engine/media/Screenshot.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr const char16_t* kCantHotReload = u"CAN'T HOT RELOAD THIS TEXT !!!";
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// The typewriter: characters per frame unit, and the label fades' progress per frame unit.
constexpr float kTypingSpeed = 2.0f;
constexpr float kLabelFadeSpeed = 0.1f;

// The first c in s before its terminator; null when there is none (c must not be 0).
char16_t* Find(char16_t* s, char16_t c)
{
    for (; *s; ++s)
        if (*s == c)
            return s;
    return nullptr;
}

// Appends into a buffer of capacity characters (terminator included), never past it.
class CTextAppender
{
  public:
    CTextAppender(char16_t* buffer, size_t capacity) : m_pBuffer(buffer), m_nCapacity(capacity)
    {
        m_pBuffer[0] = 0;
    }
    void Append(const char16_t* text, size_t count = SIZE_MAX)
    {
        m_nLength += WStrCopyN(m_pBuffer + m_nLength, m_nCapacity - m_nLength, text, count);
    }

  private:
    char16_t* m_pBuffer;
    size_t m_nCapacity;
    size_t m_nLength = 0;
};

// The integer a tag value starts with, as the C library reads one (spaces, a sign, digits), clamped.
int64_t ParseTagNumber(const char16_t* s)
{
    while (*s == u' ' || *s == u'\t')
        ++s;
    bool negative = false;
    if (*s == u'-' || *s == u'+')
        negative = *s++ == u'-';
    int64_t value = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s)
        value = std::min<int64_t>(value * 10 + (*s - u'0'), INT32_MAX);
    return negative ? -value : value;
}
} // namespace

CPopupText::CPopupText(SSharedInfos* sharedInfos, CPopupTextHost* host) : CWorldComponent(sharedInfos), m_pHost(host)
{
}

CPopupText::~CPopupText()
{
    FreeBuffers();
}

void CPopupText::FreeBuffers()
{
    delete[] m_pText;
    delete[] m_pPage;
    delete[] m_pDisplay;
    m_pText = m_pPage = m_pDisplay = nullptr;
    m_pCurrentPage = m_pNextPage = nullptr;
}

CManagedWorld* CPopupText::World() const
{
    return static_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
}

char16_t CPopupText::Symbol(char16_t c) const
{
    const CStringsManager* strings = World()->m_pStringsManager;
    return strings ? static_cast<char16_t>(strings->m_Symbols[c]) : c;
}

bool CPopupText::Indexed() const
{
    return World()->m_nFontType == FONT_TYPE_CHARSET;
}

int32_t CPopupText::LabelKind(int32_t label) const
{
    if (label < 0 || static_cast<uint32_t>(label) >= m_pHost->GetLabelCount())
        return 0;
    return m_pHost->GetLabelKind(static_cast<uint32_t>(label));
}

bool CPopupText::SpeaksInBubble(int32_t label) const
{
    const int32_t kind = LabelKind(label);
    return kind == POPUP_LABEL_BUBBLE_LEFT || kind == POPUP_LABEL_BUBBLE_RIGHT;
}

RESULT CPopupText::Init(float scaleX, float scaleY)
{
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
    FreeBuffers();
    m_pText = new (std::nothrow) char16_t[kPopupTextCapacity]();
    m_pPage = new (std::nothrow) char16_t[kPopupTextCapacity]();
    m_pDisplay = new (std::nothrow) char16_t[kPopupTextCapacity]();
    if (!m_pText || !m_pPage || !m_pDisplay)
    {
        FreeBuffers();
        return eOUT_OF_MEMORY;
    }
    C3DEngine* renderer = World()->m_p3DEngine;
    if (m_pContainer && renderer)
        renderer->DeleteContainer(m_pContainer);
    m_pContainer = renderer ? renderer->CreateCallbackContainer(0, 0) : nullptr;
    if (!m_pContainer)
        return eFAILED;
    m_pContainer->SetCallback(m_pHost->GetTextCallback());
    m_pContainer->SetUserData(m_pHost->GetTextCallbackData());
    m_pContainer->SetScale(scaleX, scaleY);
    m_pContainer->SetTextFlags(m_pHost->GetPopupTextFlags());
    m_pContainer->SetTextPointer(m_pDisplay);
    return eOK;
}

RESULT CPopupText::Unload()
{
    if (m_pContainer)
    {
        if (C3DEngine* renderer = World()->m_p3DEngine)
            renderer->DeleteContainer(m_pContainer);
        m_pContainer = nullptr;
    }
    Reset();
    FreeBuffers();
    return eOK;
}

void CPopupText::Reset()
{
    m_nLabel = -1;
    m_nStringIndex = -1;
    m_pCurrentPage = m_pNextPage = nullptr;
    for (char16_t* buffer : {m_pText, m_pPage, m_pDisplay})
        if (buffer)
            memset(buffer, 0, kPopupTextCapacity * sizeof(char16_t));
    m_nPageLength = 0;
    m_nTyped = 0;
}

uint32_t CPopupText::StartText(int32_t stringIndex)
{
    m_nStringIndex = stringIndex;
    uint32_t replaced = 0;
    if (const char16_t marker = Symbol(u'|'))
        for (char16_t* c = m_pText; *c; ++c)
            if (*c == marker)
            {
                *c = u'\n';
                ++replaced;
            }
    m_pNextPage = m_pText;
    m_pCurrentPage = nullptr;
    return replaced;
}

uint32_t CPopupText::SetText(int32_t stringIndex, const char16_t* text)
{
    if (!m_pText)
        return 0;
    WStrCopy(m_pText, kPopupTextCapacity, text ? text : u"");
    return StartText(stringIndex);
}

const char16_t* CPopupText::Format(int32_t stringIndex, const char16_t* format, const int32_t* numbers, uint32_t count)
{
    if (!m_pText)
        return nullptr;
    if (!format)
        format = u"";
    if (!numbers)
        count = 0;
    if (Indexed())
        FormatIndexed(format, numbers, count);
    else
    {
        std::vector<SFormatArg> arguments;
        arguments.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            arguments.push_back(format_detail::Make(numbers[i]));
        FormatTextArgs(m_pText, kPopupTextCapacity, format, arguments.data(), arguments.size());
    }
    StartText(stringIndex);
    return m_pText;
}

void CPopupText::FormatIndexed(const char16_t* format, const int32_t* numbers, uint32_t count)
{
    const char16_t percent = Symbol(u'%');
    const char16_t dollar = Symbol(u'$');
    std::vector<char16_t> source(kPopupTextCapacity);
    WStrCopy(source.data(), kPopupTextCapacity, format);
    // Only as many "%" symbols get a number as there are numbers; the others stay as they are.
    uint32_t symbols = 0;
    if (percent)
        for (const char16_t* c = source.data(); *c; ++c)
            symbols += *c == percent;
    const uint32_t numbered = std::min(symbols, count);

    // The numbers, each followed by "$", in glyph codes; room for all of them, so none is lost before the
    // text itself runs out of room.
    constexpr size_t kNumberChars = 12; // "-2147483648$"
    std::vector<char16_t> printed(numbered * kNumberChars + 1);
    CTextAppender numberText(printed.data(), printed.size());
    for (uint32_t i = 0; i < numbered; ++i)
    {
        char16_t number[kNumberChars + 1];
        FormatText(number, u"%d$", numbers[i]);
        numberText.Append(number);
    }
    EncodeSymbols(printed.data());

    CTextAppender text(m_pText, kPopupTextCapacity);
    char16_t* piece = source.data();
    char16_t* number = printed.data();
    for (uint32_t i = 0; i < numbered; ++i)
    {
        char16_t* symbol = Find(piece, percent);
        if (!symbol)
            break; // a symbol was dropped as the letter of the one before
        char16_t* numberEnd = dollar ? Find(number, dollar) : nullptr;
        text.Append(piece, static_cast<size_t>(symbol - piece));
        if (numberEnd)
        {
            text.Append(number, static_cast<size_t>(numberEnd - number));
            number = numberEnd + 1;
        }
        // The symbol and its conversion letter go; a symbol that ends the format takes only itself.
        piece = symbol[1] ? symbol + 2 : symbol + 1;
    }
    text.Append(piece);
}

bool CPopupText::ReadTag(const char16_t*& position, const char16_t* name, char16_t (&value)[kTagValueCapacity],
                         bool& taken, bool& closed)
{
    taken = closed = false;
    if (!position[0] || position[0] != name[0] || !position[1] || position[1] != name[1])
        return false;
    position += 2;
    const char16_t comma = Symbol(u',');
    const char16_t tag = Symbol(u'\\');
    const char16_t* end = position;
    while (*end && *end != comma && *end != tag)
        ++end;
    const size_t length = static_cast<size_t>(end - position);
    if (!*end || length == 0 || length >= kTagValueCapacity)
        return true; // not taken: the position stays on the value
    memcpy(value, position, length * sizeof(char16_t));
    value[length] = 0;
    taken = true;
    closed = *end == tag;
    position = end + 1;
    return true;
}

const char16_t* CPopupText::ReadTags(const char16_t* position, int32_t& width)
{
    const char16_t tag = Symbol(u'\\');
    if (!tag || *position != tag)
        return position;
    ++position;
    char16_t labelName[3] = {u'L', u'=', 0};
    char16_t soundName[3] = {u'S', u'=', 0};
    if (Indexed())
    {
        EncodeSymbols(labelName);
        EncodeSymbols(soundName);
    }
    char16_t value[kTagValueCapacity];
    for (;;)
    {
        bool found = false, taken, closed;
        if (ReadTag(position, labelName, value, taken, closed))
        {
            found = true;
            if (taken)
            {
                if (Indexed())
                    DecodeSymbols(value);
                const int64_t label = ParseTagNumber(value) - 1;
                const uint32_t count = m_pHost->GetLabelCount();
                if (label >= 0 && label < int64_t(count))
                {
                    m_nLabel = static_cast<int32_t>(label);
                    width -= m_pHost->GetLabelWidth(static_cast<uint32_t>(label));
                    if (LabelKind(m_nLabel) == POPUP_LABEL_DIALOG)
                        width = FloatToIntClamp<int32_t>(m_pHost->GetDialogTextWidth());
                }
            }
            if (closed)
                break;
        }
        // A sound named in the text: taken out of it, nothing more.
        if (ReadTag(position, soundName, value, taken, closed))
        {
            found = true;
            if (closed)
                break;
        }
        if (!found)
            break;
    }
    return position;
}

void CPopupText::ShowWholePage()
{
    m_nTyped = m_nPageLength;
    WStrCopy(m_pDisplay, kPopupTextCapacity, m_pPage);
}

bool CPopupText::ShowNextChunk(uint8_t animate)
{
    if (!m_pNextPage)
        return true;
    CManagedWorld* world = World();
    CVesperFont* font = world->m_pFont;
    const bool first = m_pPage[0] == 0;
    const char16_t separator = Symbol(u'#');
    char16_t* cut = separator ? Find(m_pNextPage, separator) : nullptr;
    if (cut)
        *cut = 0;

    int32_t width = int32_t(m_pSharedInfos->m_wVirtualWidth) - int32_t(world->m_wPopupBorder);
    const int32_t previous = m_nLabel;
    m_nLabel = -1;
    const char16_t* body = ReadTags(m_pNextPage, width);

    memset(m_pPage, 0, kPopupTextCapacity * sizeof(char16_t));
    memset(m_pDisplay, 0, kPopupTextCapacity * sizeof(char16_t));
    const uint16_t wrapWidth = static_cast<uint16_t>(std::clamp<int32_t>(width, 0, 0xFFFF));
    const CStringsManager* strings = world->m_pStringsManager;
    if (font)
        m_nPageLength =
            font->WrapText(m_fScaleX, m_fScaleY, body, m_pPage, kPopupTextCapacity, wrapWidth, Symbol(u' '),
                           strings ? strings->m_NoBreakAfter : nullptr, strings ? strings->m_NoBreakBefore : nullptr);
    else
        m_nPageLength = static_cast<uint32_t>(WStrCopy(m_pPage, kPopupTextCapacity, body));
    m_nPageLength = std::min<uint32_t>(m_nPageLength, kPopupTextCapacity - 1);
    m_nTyped = 0;

    m_pCurrentPage = m_pNextPage;
    if (cut)
    {
        *cut = separator;
        m_pNextPage = cut + 1;
    }
    else
        m_pNextPage = nullptr;

    m_fRatio = 0.0f;
    m_vOffset = D3DVECTOR{0, 0, 0};
    m_nState = POPUP_PAGE_SHOWN;
    const uint16_t textFlags = m_pHost->GetPopupTextFlags();
    if (m_pContainer)
    {
        const float origin[3] = {0, 0, 0};
        m_pContainer->SetColor(kOpaqueWhite, 0, 0);
        m_pContainer->SetPosition(origin);
        m_pContainer->SetTextFlags(textFlags);
    }
    if (SpeaksInBubble(m_nLabel))
    {
        const int32_t kind = LabelKind(m_nLabel);
        D3DVECTOR size{0, 0, 0};
        if (font)
        {
            size = font->MeasureText(m_pPage, m_fScaleX, m_fScaleY);
            m_vOffset = font->AlignText(D3DVECTOR{0, 0, 0}, textFlags, size);
        }
        m_pHost->LayoutBubble(size.x, size.y, kind == POPUP_LABEL_BUBBLE_LEFT);
        if (m_pContainer)
        {
            m_pContainer->SetTextFlags(0);
            m_pContainer->SetColor(kOpaqueBlack, 0, 0);
        }
        if (animate)
        {
            if (previous == -1)
                m_nState = m_nFadingLabel == -1 ? POPUP_LABEL_FADING_OUT : POPUP_LABEL_FADING_IN;
            else
                m_nState = LabelKind(previous) == kind ? POPUP_TYPING : POPUP_LABEL_FADING_OUT;
        }
    }
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m_nState = POPUP_PAGE_SHOWN;
    if (m_nState == POPUP_PAGE_SHOWN)
        ShowWholePage();
    m_nFadingLabel = previous;
    Update(POPUP_MESSAGE_PLACE, 0.0f, 0);
    return first;
}

bool CPopupText::ShowPreviousChunk()
{
    if (!m_pText)
        return false;
    const char16_t separator = Symbol(u'#');
    char16_t* start = m_pText;
    if (m_pCurrentPage && m_pCurrentPage > m_pText && separator)
    {
        // The separator before the current page ends the previous one; look for the one before that.
        char16_t* previous = nullptr;
        for (char16_t* c = m_pCurrentPage - 1; c > m_pText;)
            if (*--c == separator)
            {
                previous = c;
                break;
            }
        if (previous && previous > m_pText)
            start = previous + 1;
        else if (*m_pText == separator)
            start = m_pText + 1;
        if (start != m_pCurrentPage)
        {
            m_pNextPage = start;
            ShowNextChunk(1);
            return true;
        }
    }
    m_pNextPage = start;
    m_pCurrentPage = nullptr;
    ShowNextChunk(1);
    return false;
}

uint32_t CPopupText::Update(uint32_t message, float baseY, uint32_t)
{
    D3DVECTOR base{0, baseY, 0};
    if (m_nLabel >= 0 && static_cast<uint32_t>(m_nLabel) < m_pHost->GetLabelCount())
        m_pHost->GetLabelPosition(static_cast<uint32_t>(m_nLabel), &base.x);
    const float place[3] = {base.x + m_vOffset.x, base.y + m_vOffset.y, base.z + m_vOffset.z};
    if (m_pContainer)
    {
        m_pContainer->SetPosition(place);
        m_pContainer->Update();
    }

    const float delta = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    switch (m_nState)
    {
    case POPUP_LABEL_FADING_IN:
        m_fRatio += delta * kLabelFadeSpeed;
        if (m_fRatio > 1.0f)
        {
            m_nState = POPUP_TYPING;
            m_fRatio = 0.0f;
        }
        break;
    case POPUP_TYPING:
        m_fRatio += delta * kTypingSpeed;
        while (m_fRatio > 1.0f)
        {
            if (m_nTyped >= m_nPageLength)
            {
                m_nState = POPUP_PAGE_SHOWN;
                m_fRatio = 0.0f;
                break;
            }
            m_pDisplay[m_nTyped] = m_pPage[m_nTyped];
            m_pDisplay[++m_nTyped] = 0;
            m_fRatio -= 1.0f;
            if (m_nTyped >= m_nPageLength)
            {
                m_nState = POPUP_PAGE_SHOWN;
                m_fRatio = 0.0f;
                break;
            }
        }
        break;
    case POPUP_LABEL_FADING_OUT:
        m_fRatio += delta * kLabelFadeSpeed;
        if (m_fRatio > 1.0f)
        {
            m_nState = POPUP_LABEL_FADING_IN;
            m_nFadingLabel = -1;
            m_fRatio = 0.0f;
        }
        break;
    default:
        break;
    }
    // The bubble is placed from the screen centre, so the base puts it around the centred text.
    if (SpeaksInBubble(m_nLabel))
        m_pHost->SetBubblePosition(&base.x);

    switch (message)
    {
    case POPUP_MESSAGE_BACK:
        m_pHost->PlayClickSound();
        return ShowPreviousChunk() ? POPUP_MESSAGE_PLACE : POPUP_MESSAGE_BACK;
    case POPUP_MESSAGE_FORWARD:
    case POPUP_MESSAGE_FORWARD_EX:
        m_pHost->PlayClickSound();
        if (m_nState == POPUP_PAGE_SHOWN)
        {
            if (!m_pNextPage)
            {
                Reset();
                return POPUP_MESSAGE_FORWARD;
            }
            ShowNextChunk(1);
            return POPUP_MESSAGE_PLACE;
        }
        ShowWholePage();
        m_fRatio = 0.0f;
        m_nState = POPUP_PAGE_SHOWN;
        m_nFadingLabel = -1;
        return POPUP_MESSAGE_PLACE;
    case POPUP_MESSAGE_CLOSE:
        m_pHost->PlayClickSound();
        Reset();
        return POPUP_MESSAGE_CLOSE;
    default:
        return message;
    }
}

void CPopupText::RenderLabel(uint8_t screenshot, uint8_t blackBackdrop, uint8_t textBackdrop)
{
    CScreenshot* capture = World()->m_pScreenshot;
    if (textBackdrop)
    {
        if (!m_pHost->HasTextBackdrop() && screenshot && capture)
            capture->SetAlpha(255);
        m_pHost->RenderTextBackdrop();
    }
    else if (blackBackdrop)
    {
        if (screenshot && capture)
            capture->SetAlpha(255);
        m_pHost->RenderBlackFade(255);
    }
    switch (m_nState)
    {
    case POPUP_LABEL_FADING_IN:
        if (m_nLabel >= 0)
            m_pHost->RenderLabel(static_cast<uint32_t>(m_nLabel), m_fRatio);
        break;
    case POPUP_TYPING:
    case POPUP_PAGE_SHOWN:
        if (m_nLabel >= 0)
            m_pHost->RenderLabel(static_cast<uint32_t>(m_nLabel), 1.0f);
        break;
    case POPUP_LABEL_FADING_OUT:
        if (m_nFadingLabel >= 0)
            m_pHost->RenderLabel(static_cast<uint32_t>(m_nFadingLabel), 1.0f - m_fRatio);
        break;
    default:
        break;
    }
}

void CPopupText::Render()
{
    const bool bubble = SpeaksInBubble(m_nLabel);
    switch (m_nState)
    {
    case POPUP_LABEL_FADING_IN:
        if (bubble)
            m_pHost->RenderBubble(FloatToIntClamp<uint32_t>(m_fRatio * 255.0f));
        break;
    case POPUP_TYPING:
    case POPUP_PAGE_SHOWN:
        if (bubble)
            m_pHost->RenderBubble(255);
        if (m_pContainer)
            m_pContainer->Render(0);
        break;
    default:
        break;
    }
}

bool CPopupText::HotReload(CIndexedStrings* table)
{
    const char16_t* text = kCantHotReload;
    if (m_nStringIndex != -1)
        text = table ? m_pHost->GetTableString(table, m_nStringIndex) : LookUpString(m_nStringIndex);
    SetText(m_nStringIndex, text);
    return ShowNextChunk(1);
}

void CPopupText::EncodeSymbols(char16_t* text) const
{
    if (const CStringsManager* strings = World()->m_pStringsManager)
        strings->EncodeText(text);
}

void CPopupText::DecodeSymbols(char16_t* text) const
{
    if (const CStringsManager* strings = World()->m_pStringsManager)
        strings->DecodeText(text);
}

const char16_t* CPopupText::LookUpString(int32_t index) const
{
    const CStringsManager* strings = World()->m_pStringsManager;
    return strings ? strings->GetString(index) : u"MISSING STRING !!!";
}
