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

    readonly property string myCalibri: TackPiano.myCalibri
    readonly property string myCalibriBold: TackPiano.myCalibriBold
    readonly property string robotoRegular: TackPiano.RobotoRegular
    readonly property string robotoBold: TackPiano.RobotoBold
}
