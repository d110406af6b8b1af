import QtQuick
import TackPiano

// Draws an ImageButton or ToggleImageButton: its picture letterboxed in the box, smooth, with a hand
// cursor; forwards the pointer, Space/Return and the screen reader's press to the button object.
Image {
    id: view
    property ImageButton button

    source: button ? button.shownImage : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    sourceSize.width: width * 2
    sourceSize.height: height * 2
    activeFocusOnTab: true

    Accessible.role: button && button.isToggle ? Accessible.CheckBox : Accessible.Button
    Accessible.name: button ? button.accessibleName : ""
    Accessible.checkable: button ? button.isToggle : false
    Accessible.checked: button ? button.checked : false
    Accessible.focusable: true
    Accessible.onPressAction: if (button) button.activate()
    Accessible.onToggleAction: if (button) button.activate()

    // Inside a popup, Tab goes round the popup's own controls (see PopupFrame.moveFocus).
    Keys.onTabPressed: (event) => { event.accepted = view.passFocus(!(event.modifiers & Qt.ShiftModifier)) }
    Keys.onBacktabPressed: (event) => { event.accepted = view.passFocus(false) }
    function passFocus(forward) {
        for (let p = parent; p; p = p.parent)
            if (typeof p.moveFocus === "function")
                return p.moveFocus(forward) === true
        return false
    }

    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat && button) button.activate() }
    Keys.onReturnPressed: if (button) button.activate()
    Keys.onEnterPressed: if (button) button.activate()

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: if (view.button) view.button.press()
        onReleased: if (view.button) view.button.release(containsMouse)
        onExited: if (view.button) view.button.leave()
        onCanceled: if (view.button) view.button.leave()
    }

    // The keyboard focus, always drawn.
    FocusRing {
        inset: -3 * Style.s
        radius: Style.radiusButton * Style.s
        visible: view.activeFocus
    }
}
