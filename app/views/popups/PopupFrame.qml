import QtQuick
import QtQuick.Window
import TackPiano

// The flat dark panel every popup is drawn on: 666 by 300 layout units with its header picture on top.
// The popup's content goes in `content`, below the header.
FocusScope {
    id: frame
    property Popup popup
    property url headerImage
    /// The text beside the header picture.
    property string title: popup ? popup.accessibleTitle : ""
    default property alias content: body.data
    readonly property real s: Style.s
    readonly property real headerHeight: 72 * s

    width: (popup ? popup.popupWidth : 666) * s
    height: (popup ? popup.popupHeight : 300) * s

    // Tab and Shift+Tab go round the popup's own controls and never reach the screen beneath it: its
    // controls hand their Tab to moveFocus (a focused control takes Tab before its parents see it).
    function contains(item) {
        for (let p = item; p; p = p.parent)
            if (p === frame)
                return true
        return false
    }
    function moveFocus(forward) {
        const start = Window.activeFocusItem
        if (!start)
            return false
        let next = start.nextItemInFocusChain(forward)
        for (let i = 0; i < 500 && next && next !== start && !frame.contains(next); ++i)
            next = next.nextItemInFocusChain(forward)
        if (!next || !frame.contains(next))
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }

    // The frame itself holds the focus once a control gave it up (the name field after a save): Tab
    // still goes to the popup's first or last control.
    Keys.onTabPressed: (event) => { event.accepted = frame.moveFocus(!(event.modifiers & Qt.ShiftModifier)) }
    Keys.onBacktabPressed: (event) => { event.accepted = frame.moveFocus(false) }

    Accessible.role: Accessible.Dialog
    Accessible.name: popup ? popup.accessibleTitle : ""
    Accessible.description: popup ? popup.accessibleDescription : ""

    Rectangle {
        anchors.fill: parent
        color: Style.chromeColor
        radius: Style.radiusButton * frame.s
        border.color: Style.chromeLine
        border.width: Math.max(1, 2 * frame.s)
    }
    Image {
        id: topBackground
        source: frame.headerImage
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 6 * frame.s
        anchors.leftMargin: 14 * frame.s
        height: frame.headerHeight - 12 * frame.s
        width: height
        fillMode: Image.PreserveAspectFit
        smooth: true
        sourceSize.height: height * 2
        Accessible.ignored: true
    }
    Text {
        anchors.left: topBackground.right
        anchors.leftMargin: 12 * frame.s
        anchors.verticalCenter: topBackground.verticalCenter
        text: frame.title
        color: Style.cream
        font.family: Style.robotoBold
        font.bold: true
        font.pixelSize: Style.fontTitle * frame.s
        Accessible.ignored: true
    }
    Rectangle {
        y: frame.headerHeight
        width: parent.width
        height: Math.max(1, 2 * frame.s)
        color: Style.chromeLine
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: frame.headerHeight
    }
}
