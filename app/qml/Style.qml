pragma Singleton
import QtQuick
import TackPiano

// The style sheet: colours, the four font families and the layout scale (sizes are authored at 240 dpi).
QtObject {
    readonly property real s: TackPiano.layoutScale

    readonly property color background: "#1b1815"
    // The action bar: SolidActionBarSkin fills it with chromeColor at backgroundAlpha.
    readonly property color chromeColor: "#2a241f"
    readonly property real backgroundAlpha: 1.0
    readonly property color chromeLine: "#3a322b"
    readonly property color tileTop: "#fffdf8"
    readonly property color tileBottom: "#efe5d4"
    readonly property color tileEdge: "#d9ccb6"
    readonly property color highlight: "#de6b24"
    readonly property color ink: "#2b2420"
    readonly property color inkMuted: "#6a5b4d"
    readonly property color cream: "#f3ece0"
    readonly property color error: "#9b1c1c"
    readonly property color focusRing: "#ffc857"
    // The focus ring on light backgrounds (the library's list), where the yellow ring would not show.
    readonly property color focusRingOnLight: "#a8461a"
    // A note name on a tile pressed lightly: the highlight is drawn at 0.75 or 0.5 over the background.
    readonly property color tileInkPressed: "#ffffff"
    // The prompt in an empty text field.
    readonly property color placeholder: "#a39383"
    // The disc of a popup button while pressed or selected (its "On" picture), under the cream glyph.
    readonly property color pressedDisc: "#b04a1c"
    readonly property color hover: chromeLine
    // Laid over the screen beneath a modal popup.
    readonly property color dimSheet: "#99000000"

    // The recordings library: a light list under the dark header.
    readonly property color calloutBorder: "#7a6a58"
    readonly property color libListBackground: "#fffdf8"
    readonly property color libSelectedBackground: "#a8461a"
    readonly property color libSelectedText: "#ffffff"
    readonly property color libSeparator: "#e3d8c6"
    readonly property color libNameColor: "#2b2420"
    readonly property color libStatsColor: "#5c4e42"

    // The information screens.
    readonly property color infoNavHover: "#342d27"
    readonly property color infoSecondary: "#c8b9a6"
    readonly property color infoLink: "#ffc400"
    readonly property color infoHeading: "#f2994a"
    readonly property color infoHighlightText: "#ffc400"
    readonly property color infoHighlightBackground: "#1a1a1a"

    // The colours of the button pictures (app/assets/images/icons).
    readonly property color iconGlyph: cream
    readonly property color iconDisc: ink
    readonly property color iconActive: "#f08a3c"
    readonly property color iconRecord: "#e5484d"

    // Every pair of a text or picture colour and the colour it is drawn on, for the contrast check
    // (ContrastTest): `fg` on `bg`, where `bg` may be laid at `alpha` over `under`. Text needs 4.5:1, pictures
    // (glyphs, focus rings) 3:1. A colour added above belongs in a pair here.
    readonly property var contrastPairs: [
        { what: "note name on a tile, top", kind: "text", fg: ink, bg: tileTop },
        { what: "note name on a tile, bottom", kind: "text", fg: ink, bg: tileBottom },
        { what: "key hint on a tile", kind: "text", fg: inkMuted, bg: tileBottom },
        { what: "sound failure on a tile", kind: "text", fg: error, bg: tileBottom },
        { what: "note name on a tile pressed at the top", kind: "text", fg: ink, bg: highlight },
        { what: "note name on a tile pressed in the middle", kind: "text", fg: tileInkPressed, bg: highlight, alpha: 0.75, under: background },
        { what: "note name on a tile pressed at the bottom", kind: "text", fg: tileInkPressed, bg: highlight, alpha: 0.5, under: background },
        { what: "grid message", kind: "text", fg: cream, bg: background },
        { what: "popup title and message", kind: "text", fg: cream, bg: chromeColor },
        { what: "name field text", kind: "text", fg: cream, bg: background },
        { what: "name field prompt", kind: "text", fg: placeholder, bg: background },
        { what: "progress percentage", kind: "text", fg: cream, bg: chromeColor },
        { what: "library title", kind: "text", fg: cream, bg: chromeColor },
        { what: "library row name", kind: "text", fg: libNameColor, bg: libListBackground },
        { what: "library row date and size", kind: "text", fg: libStatsColor, bg: libListBackground },
        { what: "library empty-list text", kind: "text", fg: libStatsColor, bg: libListBackground },
        { what: "library selected row", kind: "text", fg: libSelectedText, bg: libSelectedBackground },
        { what: "information text", kind: "text", fg: cream, bg: background },
        { what: "information secondary text", kind: "text", fg: infoSecondary, bg: background },
        { what: "information secondary text, navigation", kind: "text", fg: infoSecondary, bg: chromeColor },
        { what: "information text, hovered label", kind: "text", fg: cream, bg: infoNavHover },
        { what: "information secondary text, hovered entry", kind: "text", fg: infoSecondary, bg: chromeColor },
        { what: "information link", kind: "text", fg: infoLink, bg: background },
        { what: "information link, hovered entry", kind: "text", fg: infoLink, bg: chromeColor },
        { what: "information heading", kind: "text", fg: infoHeading, bg: background },
        { what: "highlighted navigation label", kind: "text", fg: infoHighlightText, bg: infoHighlightBackground },
        { what: "toolbar picture", kind: "picture", fg: iconGlyph, bg: chromeColor },
        { what: "toolbar picture, hovered", kind: "picture", fg: iconGlyph, bg: hover },
        { what: "toolbar picture, highlighted", kind: "picture", fg: iconActive, bg: chromeColor },
        { what: "record and stop pictures", kind: "picture", fg: iconRecord, bg: chromeColor },
        { what: "popup button glyph", kind: "picture", fg: iconGlyph, bg: iconDisc },
        { what: "popup button glyph, pressed", kind: "picture", fg: iconGlyph, bg: pressedDisc },
        { what: "library row play picture", kind: "picture", fg: iconDisc, bg: libListBackground },
        { what: "library row play picture, selected row", kind: "picture", fg: iconGlyph, bg: iconDisc },
        { what: "focus ring on the toolbar and popups", kind: "picture", fg: focusRing, bg: chromeColor },
        { what: "focus ring around a tile", kind: "picture", fg: focusRing, bg: background },
        { what: "focus ring on a selected library row", kind: "picture", fg: focusRing, bg: libSelectedBackground },
        { what: "focus ring on a library row", kind: "picture", fg: focusRingOnLight, bg: libListBackground }
    ]

    // The type scale, in layout units at 240 dpi (times s): every text of the app has one of these sizes.
    readonly property real fontXS: 14       // captions, credits' small print, the guide on a phone
    readonly property real fontS: 16        // key hints, body text of the guide and the essay
    readonly property real fontM: 18        // messages on the grid, the phone's headings
    readonly property real fontL: 20        // the library's dates and sizes, the guide's headings
    readonly property real fontXL: 22       // the information screens' navigation, the empty library
    readonly property real font2XL: 24      // the phone's information headings
    readonly property real font3XL: 26      // library rows, the progress percentage's label
    readonly property real fontTitle: 30    // popup titles and messages, the name field
    readonly property real fontDisplay: 36  // the big numbers and the tablet's information titles
    // The smallest text drawn, in pixels, where a small window squeezes a text to fit.
    readonly property real fontMinimum: 10

    // Corner radii, in layout units (times s).
    readonly property real radiusLabel: 6      // information labels' focus
    readonly property real radiusField: 8      // text fields, hover backgrounds, credit entries
    readonly property real radiusButton: 10    // buttons' focus and popup frames
    readonly property real radiusTile: 12      // a note tile's card
    readonly property real radiusTileRing: 14  // the focus around a tile, outside its card
    // The width of the keyboard focus ring (FocusRing), in layout units (times s).
    readonly property real focusRingWidth: 3

    readonly property string myCalibri: TackPiano.myCalibri
    readonly property string myCalibriBold: TackPiano.myCalibriBold
    readonly property string robotoRegular: TackPiano.RobotoRegular
    readonly property string robotoBold: TackPiano.RobotoBold
}
