import QtQuick
import TackPiano

// Draws the information view (InfoView): the tablet or the phone screen, whichever its state asks for; the
// other is never made. Escape closes the screen like its close button; other keys stay here, so they do
// not play the notes behind it.
InfoView {
    id: info
    states: [
        State { name: "tablet" },
        State { name: "phone" }
    ]
    Accessible.role: Accessible.Pane
    Accessible.name: "Information"

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            // Tab while no control of the screen has the focus (just opened): into the screen, at its
            // first control (Shift+Tab: its last).
            const screen = variantLoader.item
            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
            const target = screen ? (forward ? screen.firstControl : screen.lastControl) : null
            event.accepted = target !== null
            if (target)
                target.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return
        }
        if (event.key === Qt.Key_Escape)
            info.escape()
        event.accepted = true
    }

    Loader {
        id: variantLoader
        objectName: "variantLoader"
        anchors.fill: parent
        focus: true
        sourceComponent: info.state === "phone" ? phoneScreen : info.state === "tablet" ? tabletScreen : undefined
    }
    Component {
        id: tabletScreen
        InfoTabletScreen {}
    }
    Component {
        id: phoneScreen
        InfoPhoneScreen {}
    }
}
