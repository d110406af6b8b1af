import QtQuick
import TackPiano

// The last label of the tablet screen's navigation column: a link that writes to the contact address.
// It acts on the press (mouse-down), on Space and Return and on a screen reader's press.
Rectangle {
    id: label
    property string text
    property string address
    // Compact: one line in a bar, the address left to the mail it opens (and to screen readers).
    property bool compact: false
    signal activated()
    readonly property real s: InfoStyle.s

    height: (compact ? 44 : 76) * s
    implicitWidth: nameText.implicitWidth + (compact ? 28 : 40) * s
    color: mouse.containsMouse ? InfoStyle.navHover : "transparent"
    activeFocusOnTab: true

    Accessible.role: Accessible.Link
    Accessible.name: text + ", " + address
    Accessible.focusable: true
    Accessible.onPressAction: label.activated()
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) label.activated() }
    Keys.onReturnPressed: label.activated()
    Keys.onEnterPressed: label.activated()

    Column {
        x: (label.compact ? 14 : 28) * label.s
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - (label.compact ? 28 : 40) * label.s
        spacing: 4 * label.s
        Text {
            id: nameText
            width: parent.width
            text: label.text
            color: label.compact ? InfoStyle.link : InfoStyle.text
            font.underline: label.compact && (mouse.containsMouse || label.activeFocus)
            font.family: Style.robotoBold
            font.bold: true
            font.pixelSize: Style.fontM * label.s
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Text {
            visible: !label.compact
            width: parent.width
            text: label.address
            color: InfoStyle.link
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontXS * label.s
            font.underline: mouse.containsMouse || label.activeFocus
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: label.activated()
    }
    // The keyboard focus: only Tab brings it here.
    FocusRing {
        inset: 3 * label.s
        radius: Style.radiusLabel * label.s
        visible: label.activeFocus
    }
}
