// The popup text on the fake renderer with a font whose glyphs are one unit wide and a recording host:
// pages and the typewriter, tags, formats, messages, the start states of the label fades, backdrops and
// bubble, HotReload and the buffers' bounds.
#include "tests/media_popup/MediaPopupSupport.h"

#include "base/Text.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/media/PopupText.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace
{
// Sets up a popup wired to the recording host. Tests open a text, drive it with Update messages
// and frame deltas, then compare its state, its page and the host's journal.
class PopupText : public CMediaWorldTest
{
  protected:
    void SetUp() override
    {
        CMediaWorldTest::SetUp();
        // Key states are shared by all tests, so a Control key held in one must be released before
        // the next; TearDown does the same.
        win32_test::Reset();
        // With glyphs one unit wide, a line's width is its number of characters, which makes the
        // wrap results below countable by hand.
        UseWholeUnitFont();
        // The wrap width is the 1024 units of the virtual screen less this border: 1024 - 24 =
        // 1000.
        m_World.m_wPopupBorder = 24; // pages wrap at 1000 units
        ASSERT_EQ(m_Popup.Init(1.0f, 10.0f), eOK);
    }
    void TearDown() override
    {
        m_Popup.Unload();
        // A test may have pointed this at a local screenshot that is gone by now, for instance
        // after a failed ASSERT, so the pointer is cleared before the world is torn down.
        m_World.m_pScreenshot = nullptr;
        win32_test::Reset();
        CMediaWorldTest::TearDown();
    }

    // Shows text from its first page.
    void Open(const std::u16string& text, uint8_t animate = 1)
    {
        // SetText stores the text without making a page; ShowNextChunk then makes the first one.
        // The index -1 marks a text that comes from no string table.
        m_Popup.SetText(-1, text.c_str());
        m_Popup.ShowNextChunk(animate);
    }
    std::u16string Page() const
    {
        // The whole wrapped page, even while the typewriter has revealed just a part of it; Shown
        // gives that part.
        return m_Popup.GetPage();
    }
    std::u16string Shown() const
    {
        return m_Popup.GetDisplayText();
    }
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> journal;
        // The swap leaves the host with an empty journal, so each call returns what was noted
        // since the last one.
        journal.swap(m_Host.m_Journal);
        return journal;
    }

    // Declared before the popup because the popup holds its address: members are destroyed in
    // reverse order, so the host outlives it.
    CRecordingPopupHost m_Host;
    CPopupText m_Popup{m_World.m_pSharedInfos, &m_Host};
};

TEST_F(PopupText, PagesStepForwardAndBackAndCloseAfterTheLast)
{
    Open(u"one#two#three");
    EXPECT_EQ(Page(), u"one");
    EXPECT_EQ(Shown(), u"one") << "without a bubble label the page shows at once";
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_PAGE_SHOWN));
    struct SStep
    {
        uint32_t m_nMessage;
        uint32_t m_nAnswer;
        const char16_t* m_szPage;
    };
    // 996 goes back, 997 and 998 go forward. The answer 4 means the popup stays open on the page
    // asked for; a message handed back unchanged means there was no page to turn to.
    const SStep steps[] = {
        {998, 4, u"two"}, {998, 4, u"three"}, {996, 4, u"two"},
        {996, 4, u"one"}, {996, 996, u"one"},                  // already on the first page: shown again
        {997, 4, u"two"}, {997, 4, u"three"}, {997, 997, u""}, // the last page closes the popup
    };
    for (const SStep& s : steps)
    {
        EXPECT_EQ(m_Popup.Update(s.m_nMessage, 0.0f, 0), s.m_nAnswer) << s.m_nMessage;
        EXPECT_EQ(Page(), s.m_szPage) << s.m_nMessage;
    }
    EXPECT_EQ(std::u16string(m_Popup.GetText()), u"");
    // Eight steps give eight entries: no label is set and nothing is rendered, so clicks are all
    // the host hears.
    EXPECT_EQ(m_Host.m_Journal.size(), 8u) << "every navigation message clicks";
    EXPECT_TRUE(m_Popup.ShowNextChunk(1)) << "no next page";
}

TEST_F(PopupText, LineFeedMarkersAndWrappingToTheScreen)
{
    // The return value counts the line feeds made from "|": one after a and two after b give 3.
    EXPECT_EQ(m_Popup.SetText(7, u"a|b||c"), 3u);
    EXPECT_EQ(std::u16string(m_Popup.GetText()), u"a\nb\n\nc");
    EXPECT_EQ(m_Popup.GetStringIndex(), 7);
    // 1024 - 1014 = 10 units: "aaaa bbbb" takes 9, and adding " cccc" would make 14, so the line
    // breaks there.
    m_World.m_wPopupBorder = 1014; // 10 units
    Open(u"aaaa bbbb cccc");
    EXPECT_EQ(Page(), u"aaaa bbbb\ncccc");
}

TEST_F(PopupText, TypewriterShowsTwoCharactersPerFrameUnit)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}};
    Open(u"\\L=1\\first#\\L=1\\abcdefghij");
    // The first page is still in its pause, so this message completes it; the next one turns the
    // page.
    m_Popup.Update(997, 0.0f, 0); // finish the first page's fade at once
    ASSERT_EQ(m_Popup.Update(997, 0.0f, 0), 4u);
    ASSERT_EQ(m_Popup.GetState(), uint32_t(POPUP_TYPING)) << "the same speaker goes on typing at once";
    // ShowNextChunk already ran the first Update; with a frame delta of 1 each Update types two more.
    const size_t shown[] = {1, 3, 5, 7, 9, 10, 10};
    // Step 0 checks the state straight after the page turn, before any further Update. From 1
    // character it grows by two to 9 at step 4; step 5 would reach 11, is held at 10 and ends the
    // typing. Step 6 shows that nothing more happens.
    for (size_t step = 0; step < std::size(shown); ++step)
    {
        if (step)
            m_Popup.Update(0, 0.0f, 0);
        EXPECT_EQ(Shown(), std::u16string(u"abcdefghij").substr(0, shown[step])) << step;
        EXPECT_EQ(m_Popup.GetState(), step < 5 ? uint32_t(POPUP_TYPING) : uint32_t(POPUP_PAGE_SHOWN)) << step;
    }
}

TEST_F(PopupText, ForwardWhileAnimatingShowsTheWholePageAndTheNextForwardTurnsIt)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_RIGHT, 0, {0, 0, 0}}};
    Open(u"\\L=1\\hello there#next");
    ASSERT_EQ(m_Popup.GetState(), uint32_t(POPUP_LABEL_FADING_OUT)) << "a pause before the label fades in";
    EXPECT_EQ(Shown(), u"");
    // The answer is 4 although the page did not turn: the message was used up to complete the
    // animation.
    EXPECT_EQ(m_Popup.Update(997, 0.0f, 0), 4u);
    EXPECT_EQ(Shown(), u"hello there");
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_PAGE_SHOWN));
    EXPECT_EQ(m_Popup.GetFadingLabel(), -1);
    EXPECT_EQ(m_Popup.Update(997, 0.0f, 0), 4u);
    EXPECT_EQ(Page(), u"next");
}

TEST_F(PopupText, MessagesAnswer)
{
    struct SCase
    {
        const char16_t* m_szText;
        uint32_t m_nForwards; // forward messages before the one tested
        uint32_t m_nMessage;
        uint32_t m_nAnswer;
        // Whether the popup has dropped its text after the message, which is how these tests tell
        // that it closed.
        bool m_bClosed;
    };
    // The popup closes on 999 from any page, and on 997 or 998 from the last; 998 then answers
    // 997, not itself. Messages outside 996 to 999 come back unchanged and do not click.
    const SCase cases[] = {
        {u"a#b", 0, 996, 996, false}, {u"a#b", 1, 996, 4, false}, {u"a#b", 0, 997, 4, false},
        {u"a#b", 1, 997, 997, true},  {u"a#b", 0, 998, 4, false}, {u"a#b", 1, 998, 997, true},
        {u"a#b", 0, 999, 999, true},  {u"a#b", 0, 4, 4, false},   {u"a#b", 0, 1234, 1234, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_nMessage) + " after " + std::to_string(c.m_nForwards) + " forwards");
        Open(c.m_szText);
        for (uint32_t i = 0; i < c.m_nForwards; ++i)
            m_Popup.Update(997, 0.0f, 0);
        // Throws away the clicks of the preparing forwards, so that the journal below holds those
        // of the tested message alone.
        TakeJournal();
        EXPECT_EQ(m_Popup.Update(c.m_nMessage, 0.0f, 0), c.m_nAnswer);
        EXPECT_EQ(std::u16string(m_Popup.GetText()).empty(), c.m_bClosed);
        const bool navigation = c.m_nMessage >= 996 && c.m_nMessage <= 999;
        EXPECT_EQ(TakeJournal(), navigation ? std::vector<std::string>{"click"} : std::vector<std::string>{});
        // Otherwise the next case would start with this one's text and label as its past.
        m_Popup.Reset();
    }
}

TEST_F(PopupText, TagsAtThePageStartChooseTheLabelAndNarrowTheWrap)
{
    // 1024 - 1004 = 20 units, enough for the 14 characters of the untagged text on one line.
    m_World.m_wPopupBorder = 1004; // 20 units
    // The dialog label's own width of 1 must have no effect: its pages wrap at the host's dialog
    // text width of 5, where "aaaa" fits and "aaaa bbbb" does not.
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 4, {0, 0, 0}},
                       {POPUP_LABEL_BUBBLE_RIGHT, 10, {0, 0, 0}},
                       {POPUP_LABEL_DIALOG, 1, {0, 0, 0}}};
    m_Host.m_fDialogTextWidth = 5.0f;
    struct SCase
    {
        const char16_t* m_szText;
        int32_t m_nLabel;
        const char16_t* m_szPage;
    };
    // The opening backslash is dropped even when no known tag follows, so "X=1,L=2\hi" remains. A
    // known tag whose value is not taken loses its name too: "\L=2" without a closing backslash
    // leaves "2".
    const SCase cases[] = {
        {u"aaaa bbbb cccc", -1, u"aaaa bbbb cccc"},
        {u"\\L=2\\aaaa bbbb cccc", 1, u"aaaa bbbb\ncccc"},             // 20 - 10 units
        {u"\\L=2,S=voice.ogg\\aaaa bbbb cccc", 1, u"aaaa bbbb\ncccc"}, // the sound is taken out
        {u"\\S=voice.ogg,L=2\\aaaa bbbb cccc", 1, u"aaaa bbbb\ncccc"},
        {u"\\S=voice.ogg\\aaaa bbbb cccc", -1, u"aaaa bbbb cccc"},
        {u"\\L=3\\aaaa bbbb cccc", 2, u"aaaa\nbbbb\ncccc"}, // the dialog's text width
        {u"\\L=1\\", 0, u""},
        // A tag counts only where it starts: later in the text it is text.
        {u"\\S=a.ogg\\hi L=2", -1, u"hi L=2"},
        {u"\\X=1,L=2\\hi", -1, u"X=1,L=2\\hi"},
        {u"hi \\L=2\\ there", -1, u"hi \\L=2\\ there"},
        // Values that are not taken stay in the text.
        {u"\\L=\\hi", -1, u"\\hi"},
        {u"\\L=2", -1, u"2"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.m_szText));
        Open(c.m_szText, 0);
        EXPECT_EQ(m_Popup.GetLabel(), c.m_nLabel);
        EXPECT_EQ(Page(), c.m_szPage);
        m_Popup.Reset();
    }
}

TEST_F(PopupText, LongTagValuesAreNotTaken)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}};
    // The longest value a tag may have; one more character and the value is refused.
    const std::u16string longValue(259, u'1');
    // The long sound value comes first, so label 0 can be found only if that value was read to its
    // end and the tag after it as well.
    Open(u"\\S=" + longValue + u",L=1\\hi", 0);
    EXPECT_EQ(m_Popup.GetLabel(), 0) << "259 characters are a value";
    m_Popup.Reset();
    // 260 digits, the backslash and "hi" make 263 characters, well inside the 1000 units, so no
    // line feed disturbs the comparison.
    Open(u"\\L=" + longValue + u"1\\hi", 0);
    EXPECT_EQ(m_Popup.GetLabel(), -1);
    EXPECT_EQ(Page(), longValue + u"1\\hi") << "260 characters are not";
}

TEST_F(PopupText, LabelBeyondTheLabelsIsNone)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 100, {0, 0, 0}}, {POPUP_LABEL_BUBBLE_LEFT, 100, {0, 0, 0}}};
    // With two labels, 3 is one too many, 0 lies before the first as tags count from one, and the
    // rest are negative, too big for 32 bits or no number. The tag is still taken out of the text
    // in each case.
    for (const char16_t* text : {u"\\L=3\\hi", u"\\L=0\\hi", u"\\L=-4\\hi", u"\\L=99999999999\\hi", u"\\L=x\\hi"})
    {
        SCOPED_TRACE(Utf16ToUtf8(text));
        Open(text);
        EXPECT_EQ(m_Popup.GetLabel(), -1);
        EXPECT_EQ(Page(), u"hi");
        // Drawing and updating must not ask the host for the missing label;
        // CRecordingPopupHost::At fails the test if they do.
        m_Popup.RenderLabel(0, 0, 0);
        m_Popup.Render();
        m_Popup.Update(4, 0.0f, 0);
        m_Popup.Reset();
    }
    m_Host.m_Labels.clear();
    Open(u"\\L=1\\hi");
    EXPECT_EQ(m_Popup.GetLabel(), -1) << "without labels no tag sets one";
}

TEST_F(PopupText, WidthThatWouldGoNegativeWrapsAtZero)
{
    m_World.m_wPopupBorder = 1000;
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 100, {0, 0, 0}}};
    Open(u"\\L=1\\ab", 0);
    // At width zero each line still takes one character, otherwise the wrap could never get to the
    // end of the text. The 65460 is -76 seen as an unsigned 16-bit number.
    EXPECT_EQ(Page(), u"a\nb") << "a width of 24 - 100 is no width, not 65460";
    m_Popup.Reset();
    m_Host.m_Labels = {{POPUP_LABEL_DIALOG, 0, {0, 0, 0}}};
    // Far outside the range of any integer type, where a plain conversion from float would be
    // undefined behaviour, so the popup has to limit the value first.
    m_Host.m_fDialogTextWidth = -1e30f;
    Open(u"\\L=1\\ab", 0);
    EXPECT_EQ(Page(), u"a\nb");
}

TEST_F(PopupText, StartStateFollowsThePreviousAndTheNewLabel)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}},
                       {POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}},
                       {POPUP_LABEL_BUBBLE_RIGHT, 0, {0, 0, 0}},
                       {POPUP_LABEL_DIALOG, 0, {0, 0, 0}}};
    struct SCase
    {
        const char16_t* m_szText; // each page is shown in turn; the state is that of the last one
        uint32_t m_nState;
        // The previous page's label counted from zero, or -1 if that page had none.
        int32_t m_nFading;
    };
    // In the second row, x sets label 0, the untagged y sends it off, and z starts while it is
    // still leaving: the previous page had no speaker, yet the pause is skipped.
    const SCase cases[] = {
        {u"\\L=1\\x", POPUP_LABEL_FADING_OUT, -1},           // nobody before: a pause, then the fade-in
        {u"\\L=1\\x#y#\\L=1\\z", POPUP_LABEL_FADING_IN, -1}, // nobody before, one still fading out
        {u"\\L=1\\x#\\L=1\\yyyy", POPUP_TYPING, 0},          // the same speaker
        {u"\\L=1\\x#\\L=2\\yyyy", POPUP_TYPING, 0},          // another speaker of the same kind
        {u"\\L=1\\x#\\L=3\\y", POPUP_LABEL_FADING_OUT, 0},   // another kind: the old one fades out first
        {u"\\L=3\\x#\\L=1\\y", POPUP_LABEL_FADING_OUT, 2},
        {u"\\L=4\\x#\\L=1\\y", POPUP_LABEL_FADING_OUT, 3}, // the dialog speaker, then a bubble
        {u"\\L=1\\x#\\L=4\\y", POPUP_PAGE_SHOWN, 0},       // no bubble: the page at once
        {u"\\L=1\\x#y", POPUP_PAGE_SHOWN, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.m_szText));
        m_Popup.Reset();
        m_Popup.SetText(-1, c.m_szText);
        // Pages are turned directly, without Update messages, so no fade is completed between them
        // and the last page meets the state the one before it left.
        while (m_Popup.HasNextPage())
            m_Popup.ShowNextChunk(1);
        EXPECT_EQ(m_Popup.GetState(), c.m_nState);
        EXPECT_EQ(m_Popup.GetFadingLabel(), c.m_nFading);
    }
    m_Popup.Reset();
    m_Popup.SetText(-1, u"\\L=1\\x");
    m_Popup.ShowNextChunk(0);
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_PAGE_SHOWN)) << "without animation";
}

TEST_F(PopupText, LabelFadesThenTypingOverTime)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}};
    Open(u"\\L=1\\abc");
    ASSERT_EQ(m_Popup.GetState(), uint32_t(POPUP_LABEL_FADING_OUT));
    // 0.1 per frame unit: the pause ends after the eleventh Update, then the label fades in as long.
    Infos()->m_dFrameDelta = 5.0;
    m_Popup.Update(0, 0.0f, 0);
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_LABEL_FADING_OUT));
    m_Popup.Update(0, 0.0f, 0);
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_LABEL_FADING_IN));
    m_Popup.Update(0, 0.0f, 0);
    TakeJournal();
    m_Popup.RenderLabel(0, 0, 0);
    m_Popup.Render();
    // Half way through the fade-in, the bubble's alpha is 0.5 x 255 = 127.5, cut to 127. No text
    // is noted because typing has not begun.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"label 0 0.5", "bubble 127"}));
    m_Popup.Update(0, 0.0f, 0);
    m_Popup.Update(0, 0.0f, 0);
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_TYPING));
    // Two characters per frame unit at a delta of 5 make ten, more than the three of the page, so
    // one Update finishes it.
    m_Popup.Update(0, 0.0f, 0);
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_PAGE_SHOWN));
    EXPECT_EQ(Shown(), u"abc");
}

TEST_F(PopupText, ControlHeldShowsEveryPageAtOnce)
{
    // The two labels differ in kind, so without the key the second page would first wait for the
    // old label to fade out.
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}, {POPUP_LABEL_BUBBLE_RIGHT, 0, {0, 0, 0}}};
    win32_test::SetKeyDown(VK_CONTROL, true);
    Open(u"\\L=1\\first page#\\L=2\\second");
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_PAGE_SHOWN));
    EXPECT_EQ(Shown(), u"first page");
    m_Popup.Update(998, 0.0f, 0);
    EXPECT_EQ(m_Popup.GetState(), uint32_t(POPUP_PAGE_SHOWN));
    EXPECT_EQ(Shown(), u"second");
}

TEST_F(PopupText, PreviousPageNeverLooksBeforeTheText)
{
    Open(u"#one#two");
    EXPECT_EQ(Page(), u"");
    m_Popup.Update(998, 0.0f, 0);
    EXPECT_EQ(Page(), u"one");
    // Going back from "one" does not return to the empty page before the leading separator: the
    // search stops at the start of the text, and the message is handed back as on a first page.
    EXPECT_EQ(m_Popup.Update(996, 0.0f, 0), 996u) << "the page after a leading separator is the first";
    EXPECT_EQ(Page(), u"one");
    m_Popup.Update(998, 0.0f, 0);
    EXPECT_EQ(m_Popup.Update(996, 0.0f, 0), 4u);
    EXPECT_EQ(Page(), u"one");
    m_Popup.Reset();
    EXPECT_FALSE(m_Popup.ShowPreviousChunk()) << "an empty popup has no previous page";
}

TEST_F(PopupText, TextIsPlacedAtTheLabelAndTheBubbleFollows)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {100, 50, 0}}};
    win32_test::SetKeyDown(VK_CONTROL, true);
    Open(u"\\L=1\\abcd");
    // Measured 4 x 10 and aligned with the popup flags (12: centred on the screen), then moved to the label.
    EXPECT_EQ(m_Host.m_Journal.front(), "bubble layout 4 10 left");
    // The bubble is placed from the screen centre: at the label it stands around the text.
    const std::vector<float> bubble = {100, 50, 0};
    EXPECT_EQ(m_Host.m_BubblePosition, bubble);
    TakeJournal();
    m_Popup.Render();
    // The label's position counts from the screen centre, and the text is centred on it: 512 + 100
    // - 4 / 2 = 610 and 384 + 50 - 10 / 2 = 429. The flags are 0 because the alignment is already
    // worked into the position.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"bubble 255", "text at 610 429 flags 0 colour 255"}));
    EXPECT_EQ(m_Host.m_DrawnTexts.back(), u"abcd");

    // Without a label the text stands at the base height with the popup's flags, in white.
    Open(u"plain");
    // The second argument is the base height, which comes back as the y of the text; message 4
    // changes no page.
    m_Popup.Update(4, 30.0f, 0);
    TakeJournal();
    m_Popup.Render();
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"text at 0 30 flags 12 colour 255"});
    EXPECT_EQ(m_Popup.GetContainer()->GetColor(), 0xFFFFFFFFu);
}

TEST_F(PopupText, RenderLabelDrawsTheBackdropsBehindTheLabel)
{
    // A local, so the world's pointer to it has to be cleared before the test ends.
    CScreenshot screenshot(Infos());
    ASSERT_EQ(screenshot.Load(0), eOK);
    m_World.m_pScreenshot = &screenshot;
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}};
    win32_test::SetKeyDown(VK_CONTROL, true);
    Open(u"\\L=1\\hi");
    struct SCase
    {
        // The three arguments of RenderLabel in their order; m_bHasTextBackdrop is what the host
        // answers.
        uint8_t m_bScreenshot, m_bBlack, m_bTextBackdrop;
        bool m_bHasTextBackdrop;
        size_t m_nScreenshotDraws;
        std::vector<std::string> m_Journal;
    };
    // The screenshot is drawn when it is asked for together with the black fade, or with a text
    // backdrop for which the host has no picture. Asked for alone, as in the last case, it is not
    // drawn. The label comes last, on top of the backdrops.
    const SCase cases[] = {
        {1, 0, 1, false, 1, {"text backdrop", "label 0 1"}}, {1, 0, 1, true, 0, {"text backdrop", "label 0 1"}},
        {0, 0, 1, false, 0, {"text backdrop", "label 0 1"}}, {1, 1, 0, false, 1, {"black 255", "label 0 1"}},
        {0, 1, 0, true, 0, {"black 255", "label 0 1"}},      {1, 0, 0, false, 0, {"label 0 1"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_bScreenshot) + std::to_string(c.m_bBlack) + std::to_string(c.m_bTextBackdrop) +
                     (c.m_bHasTextBackdrop ? " with picture" : ""));
        m_Host.m_bTextBackdrop = c.m_bHasTextBackdrop;
        TakeJournal();
        m_Popup.RenderLabel(c.m_bScreenshot, c.m_bBlack, c.m_bTextBackdrop);
        EXPECT_EQ(TakeJournal(), c.m_Journal);
        auto* quad = AsMemory(screenshot.m_pObject);
        EXPECT_EQ(quad->GetDraws().size(), c.m_nScreenshotDraws);
        if (!quad->GetDraws().empty())
        {
            EXPECT_EQ(quad->GetDraws()[0].m_dwColor >> 24, 255u);
        }
        // The quad collects draws until cleared, so the next case would count these too.
        quad->ClearDraws();
    }
    m_World.m_pScreenshot = nullptr;
    screenshot.Unload();
}

TEST_F(PopupText, FadingOutLabelIsDrawnFadingAndNothingElse)
{
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}, {POPUP_LABEL_BUBBLE_RIGHT, 0, {0, 0, 0}}};
    Open(u"\\L=1\\x#\\L=2\\y");
    m_Popup.Update(997, 0.0f, 0);
    // The fade moves 0.1 per frame unit, so one Update now makes 0.25 of it.
    Infos()->m_dFrameDelta = 2.5;
    m_Popup.Update(997, 0.0f, 0); // places the page once: a quarter of the fade
    ASSERT_EQ(m_Popup.GetState(), uint32_t(POPUP_LABEL_FADING_OUT));
    m_Popup.Update(0, 0.0f, 0);
    TakeJournal();
    m_Popup.RenderLabel(0, 0, 0);
    m_Popup.Render();
    // After two Updates the fade is at 0.5, leaving the old label 0 at 1 - 0.5. The new label 1,
    // its bubble and its text wait until the old one is gone.
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"label 0 0.5"});
}

TEST_F(PopupText, PlainFormatGoesThroughTheCheckedFormatter)
{
    struct SCase
    {
        const char16_t* m_szFormat;
        std::vector<int32_t> m_Numbers;
        const char16_t* m_szText;
    };
    // Numbers keep their places: %s and %n use up 1 and 2 but print nothing, so the two spaces
    // stay and %d gets 3. With no numbers, %d prints nothing either.
    const SCase cases[] = {
        {u"%d of %d|found", {3, 7}, u"3 of 7\nfound"},
        {u"%s %n %d", {1, 2, 3}, u"  3"}, // a string and a count take nothing from the numbers that fits them
        {u"%s %n %d", {}, u"  "},
        {u"%d%%", {50}, u"50%"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.m_szFormat));
        EXPECT_EQ(std::u16string(m_Popup.Format(5, c.m_szFormat, c.m_Numbers.data(), uint32_t(c.m_Numbers.size()))),
                  c.m_szText);
        EXPECT_EQ(m_Popup.GetStringIndex(), 5);
    }
    EXPECT_EQ(std::u16string(m_Popup.Format(-1, u"%d-%d", {4, 5})), u"4-5");
}

TEST_F(PopupText, IndexedFormatNumbersOnlyAsManySymbolsAsThereAreNumbers)
{
    // From here on texts are made of glyph codes, so formats and expected results both go through
    // Indexed.
    UseIndexedSymbols();
    struct SCase
    {
        const char16_t* m_szFormat;
        std::vector<int32_t> m_Numbers;
        const char16_t* m_szText;
    };
    // Here a symbol is the percent sign and whatever follows it, so %s and %n take numbers like %d
    // does, and "%%" is one symbol and not an escaped percent sign.
    const SCase cases[] = {
        {u"%d of %d|found", {3, 7}, u"3 of 7\nfound"},
        {u"%s %n %d", {1, 2, 3}, u"1 2 3"},
        {u"%s %n %d", {1}, u"1 %n %d"}, // the symbols without a number stay as they are
        {u"%s %n %d", {}, u"%s %n %d"},
        {u"%d and %", {-12, 4}, u"-12 and 4"}, // a symbol that ends the format drops only itself
        {u"%d", {1, 2, 3}, u"1"},
        {u"%%", {1, 2}, u"1"}, // the second symbol went as the first one's letter
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.m_szFormat));
        const std::u16string format = Indexed(c.m_szFormat);
        EXPECT_EQ(std::u16string(m_Popup.Format(-1, format.c_str(), c.m_Numbers.data(), uint32_t(c.m_Numbers.size()))),
                  Indexed(c.m_szText));
    }
}

TEST_F(PopupText, TagsOfIndexedTextsAreEncoded)
{
    UseIndexedSymbols();
    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}, {POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}};
    Open(Indexed(u"\\S=a.ogg,L=2\\hello#L=1"), 0);
    EXPECT_EQ(m_Popup.GetLabel(), 1);
    EXPECT_EQ(Page(), Indexed(u"hello"));
    m_Popup.Update(998, 0.0f, 0);
    // This page has no opening backslash, so its "L=1" is plain text.
    EXPECT_EQ(Page(), Indexed(u"L=1")) << "the separator of indexed texts is its glyph code";
    m_Popup.Reset();
    Open(u"\\L=2\\hello", 0);
    EXPECT_EQ(m_Popup.GetLabel(), -1) << "plain characters are not the indexed symbols";
}

TEST_F(PopupText, EveryWriteStaysInsideTheBuffers)
{
    const std::u16string huge(5000, u'x');
    m_Popup.SetText(-1, huge.c_str());
    // 4095 characters and the terminator fill a buffer of 4096.
    EXPECT_EQ(std::u16string(m_Popup.GetText()).size(), 4095u);
    m_Popup.ShowNextChunk(0);
    // Wrapping at 1000 units adds line feeds to a text that is already full length, so characters
    // at the end have to give way to them.
    EXPECT_EQ(std::u16string(m_Popup.GetPage()).size(), 4095u) << "a long word is cut, never overflowed";

    std::u16string many;
    for (int i = 0; i < 2000; ++i)
        many += u"%d";
    // INT_MIN prints as 11 characters, so 2000 of them would need 22000, far more than the buffer
    // has.
    const std::vector<int32_t> numbers(2000, INT_MIN);
    EXPECT_EQ(std::u16string(m_Popup.Format(-1, many.c_str(), numbers.data(), 2000)).size(), 4095u);
    UseIndexedSymbols();
    const std::u16string indexed = Indexed(many);
    EXPECT_EQ(std::u16string(m_Popup.Format(-1, indexed.c_str(), numbers.data(), 2000)).size(), 4095u);

    m_Host.m_Labels = {{POPUP_LABEL_BUBBLE_LEFT, 0, {0, 0, 0}}};
    win32_test::SetKeyDown(VK_CONTROL, false);
    std::u16string wide = Indexed(u"\\L=1\\");
    for (int i = 0; i < 1400; ++i)
        wide += Indexed(u"ab ");
    // 1024 - 1023 = 1 unit, so nearly each character needs a line feed of its own, and the wrapped
    // page would be much longer than the text it comes from.
    m_World.m_wPopupBorder = 1023; // one character per line: every word is cut, so the page grows
    Open(wide, 0);
    EXPECT_LE(std::u16string(m_Popup.GetPage()).size(), 4095u);
    m_Popup.Update(997, 0.0f, 0);
}

TEST_F(PopupText, HotReloadTakesTheTextOfItsIndexAgain)
{
    m_Popup.Format(-1, u"%d left", {3});
    m_Popup.ShowNextChunk(1);
    EXPECT_FALSE(m_Popup.HotReload(nullptr)) << "not the first page any more";
    // A refused reload replaces the page with this notice, so the old text does not stay on the
    // screen.
    EXPECT_EQ(Page(), u"CAN'T HOT RELOAD THIS TEXT !!!");

    m_Popup.Reset();
    m_Popup.SetText(12, u"old text");
    // The table is the host's business: the popup only hands it over.
    EXPECT_TRUE(m_Popup.HotReload(reinterpret_cast<CIndexedStrings*>(&m_Host)));
    EXPECT_EQ(Page(), u"from the table");
    EXPECT_EQ(m_Popup.GetStringIndex(), 12);
    // The journal was not emptied before, so this also shows that the refused reload above asked
    // the host for nothing.
    EXPECT_EQ(m_Host.m_Journal, std::vector<std::string>{"table string 12"});

    // Without a table the strings manager gives the text of the index, or its missing-string text.
    static const char16_t kTable[] = u"zero\0one|two";
    m_pStrings->m_pText = new char16_t[std::size(kTable)];
    std::copy(std::begin(kTable), std::end(kTable), m_pStrings->m_pText);
    // Offsets count characters: "zero" and its terminator take 0 to 4, so the second string starts
    // at 5.
    m_pStrings->m_pOffsets = new uint16_t[2]{0, 5};
    m_pStrings->m_nStrings = 2;
    m_Popup.SetText(1, u"before the change of language");
    m_Popup.HotReload(nullptr);
    EXPECT_EQ(Page(), u"one\ntwo");
    // With two strings, index 2 is the first one beyond the table.
    m_Popup.SetText(2, u"beyond the table");
    m_Popup.HotReload(nullptr);
    EXPECT_EQ(Page(), u"MISSING STRING !!!");
    // The index is kept although its string is missing.
    EXPECT_EQ(m_Popup.GetStringIndex(), 2);
}

TEST_F(PopupText, UnloadDeletesTheContainer)
{
    // Kept in a local because GetContainer returns null after Unload, while the engine's list
    // still has to be searched for the old pointer.
    C3DContainer* container = m_Popup.GetContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(m_pEngine->IsContainerListed(container));
    EXPECT_EQ(m_Popup.Unload(), eOK);
    EXPECT_FALSE(m_pEngine->IsContainerListed(container));
    EXPECT_EQ(m_Popup.GetContainer(), nullptr);
    // Null, not an empty string, so callers must check it once the popup is unloaded.
    EXPECT_EQ(m_Popup.GetText(), nullptr);
    // From here on the popup has neither text nor container: stepping reports no further page, 997
    // closes and Render does nothing. TearDown then unloads it a second time, which must also
    // work.
    EXPECT_TRUE(m_Popup.ShowNextChunk(1));
    EXPECT_EQ(m_Popup.Update(997, 0.0f, 0), 997u) << "an unloaded popup closes";
    m_Popup.Render();
}
} // namespace
