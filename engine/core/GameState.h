// The game-state block: the game world allocates it zeroed and hangs it on the shared record, so that
// every engine object reaches the game's settings, counters, view matrices and saved-game records. It is
// plain data and must stay zero-initialisable.
//
// The fields are declared in their order in the block.
#pragma once

#include <cstdint>

class CParam;

// A recorded time: ticks of 1/30 s below one minute (1800), then minutes below 60, then hours. "No time"
// is kNoTimeTicks with 255 minutes and 255 hours.
struct SLevelTime
{
    float m_fTicks;
    uint8_t m_nMinutes;
    uint8_t m_nHours;
};

constexpr float kNoTimeTicks = 3.4028235e38f;
constexpr uint8_t kNoTimeUnits = 255;

// The game modes; the bonus mode is never saved, and 3 means no game is loaded.
enum EGameMode : uint32_t
{
    GAME_MODE_NORMAL = 0,
    GAME_MODE_TIMED = 1,
    GAME_MODE_BONUS = 2,
    GAME_MODE_NONE = 3,
};

constexpr uint32_t kProfileModes = 3; // normal, timed, bonus
constexpr uint32_t kPlayerSlots = 3;
constexpr uint32_t kTutorialFlags = 8;  // one per tutorial index
constexpr uint32_t kTutorialTexts = 50; // string indices of the tutorial file

// One saved game: a mode of a player slot.
struct SProfileData
{
    uint8_t m_bStarted;    // a game of this mode has been entered
    uint8_t m_bFinished;   // the game was completed
    uint8_t m_bScoresSent; // the results reached the scoring server
    // The date of the last finish.
    uint8_t m_nHour, m_nMinute, m_nSecond;
    uint16_t m_wYear;
    uint8_t m_nMonth, m_nDay;
    uint8_t m_bDateSet;
    SLevelTime m_PlayTime;
    SLevelTime m_BestTime;     // the best total time of a finished game
    SLevelTime* m_pLevelTimes; // one per level, allocated at load
    char16_t m_szDisplay[32];  // the formatted time the mode buttons show; not saved
    uint8_t m_TutorialDone[kTutorialFlags];
};

struct SGameState
{
    // 1-8: developer and settings switches.
    uint8_t m_bDeveloper;          // enables the developer hot keys and overlay
    uint8_t m_bDeveloperNoScoring; // a developer profile name: no end-of-game scoring prompt
    uint8_t m_bDeveloperAllLevels; // the overlay lists every level
    uint8_t m_bDeveloperLevels;    // read by the levels and mini-games
    uint8_t m_bDeveloperOverlay;   // the overlay is drawn
    uint8_t m_bWebScoring;         // 1 before the switches are read
    uint8_t m_bLinks;              // web links act only while set; 1 before the switches are read
    uint8_t m_bMoreGames;          // MORE_GAMES ENABLE_MORE_GAMES of the more-games file

    // 9-10: every raw data file name begins with the raw prefix ("_raw.full.Win32/").
    char16_t m_szRawPrefix[260];
    CParam* m_pMoreGamesParam; // null when absent

    // 11-13.
    // The sum of the object counts of every scene read at load; saved games store it as their element
    // count.
    uint32_t m_dwSceneObjectTotal;
    // The sum of the parameter counts of every level read at load; saved games store it too.
    uint32_t m_dwLevelParamTotal;
    uint32_t m_dwConstructionNumber; // the construct file's first field

    // 14-18: text sizes (width, height) and colours.
    float m_TimerFontSize[2];
    float m_ToolbarFontSize[2];
    float m_MoreGamesFontSize[2];
    uint32_t m_dwHighlightColor; // the quiz's highlighted text
    float m_LegalFontSize[2];
    uint32_t m_dwLegalColor;
    uint32_t m_dwLegalLinkColor;
    uint16_t m_wPopupTextFlags; // passed by the popup texts to their text containers

    // 19: row-major, row vectors, translation in the fourth row.
    float m_matLevelView[16]; // scene units to virtual screen units while a level is shown
    float m_matTimerView[16];
    float m_matBackgroundFit[16]; // set once at load
    float m_matOverlayView[16];   // screen-space objects and the interface over a level

    // 20: written from the pointer while a layered menu is shown; objects move by it times their parallax.
    float m_vMenuParallax[3];

    // 21: CAMERA MAX_ZOOM_REF_RATIO, at least 1.0.
    float m_fMaxZoomRatio;

    // 22: CAMERA BACKGROUND_OBJECT_WIDTH / _HEIGHT and BACKGROUND_TEXTURE_WIDTH / _HEIGHT.
    float m_fBackgroundObjectWidth;
    float m_fBackgroundObjectHeight;
    float m_fBackgroundTextureWidth;
    float m_fBackgroundTextureHeight;

    // 23-25: the tutorial.
    uint32_t m_dwTutorialStep;
    uint8_t m_ConstructBytes[2]; // the construct file's last two bytes, kept and not otherwise used
    uint32_t m_TutorialTexts[kTutorialTexts];

    // 26-29: penalty, mini-game charges, fades.
    float m_fPenaltySeconds;               // ABUSE_SECONDS_SHOWED, whole seconds
    float m_fMissWindowSeconds;            // IS_ABUSING_UNDER_SECONDS, whole seconds
    uint8_t m_nMisclicksBeforePenalty;     // ABUSE_OVER_CLICK, at least 2
    float m_fSolveCharge, m_fSolveCounter; // ticks
    float m_fSkipCharge, m_fSkipCounter;
    uint8_t m_nButtonParticleIndex; // 0 to 3
    float m_fObjectFadeOutSpeed;
    float m_fStarFadeInSpeed;
    uint32_t m_dwSecondsPerStar; // timed mode

    // 30-31: the quiz.
    uint16_t m_wQuizQuestionBorder;
    uint16_t m_wQuizAnswersBorder;
    char16_t m_szQuizQuestion[4096];
    char16_t m_szQuizAnswers[4][4096];

    // 32-35: the saved games, [mode][slot], the player names (a full 32-unit name keeps its terminator),
    // the current slot and mode.
    SProfileData m_Profiles[kProfileModes][kPlayerSlots];
    char16_t m_szPlayerNames[kPlayerSlots][33];
    uint8_t m_nPlayerSlot; // 0 to 2; 3 only while the options are read
    uint32_t m_dwMode;     // EGameMode

    // 36-37.
    uint8_t m_bLegals;            // LEGALS ENABLE_LEGALS
    uint8_t m_bTimeAttack;        // TIME_ATTACK ENABLE_TIME_ATTACK
    uint32_t m_SecondsPerKind[4]; // timed mode: per extra, hidden, collection and bonus object

    // 38-42: web addresses and the scoring account.
    char16_t m_szWebSiteUrl[260];
    char16_t m_szScoringServerUrl[260];
    uint8_t m_bFacebook;
    char16_t m_szFacebookUrl[260];
    uint8_t m_bTwitter;
    char16_t m_szTwitterUrl[260];
    uint8_t m_bLoggedIn;
    char16_t m_szLogin[13];
    char16_t m_szPassword[13];
    char16_t m_szEmail[33];
    uint32_t m_dwNormalScoreVersion;
    uint32_t m_dwTimedScoreVersion;
    char16_t m_szPendingUrl[260]; // empty: none

    // 43: LOGOS_INTRO LOGO_TEXTURE_001_<PLATFORM> to _004_.
    char16_t m_szLogoNames[4][32];
};
