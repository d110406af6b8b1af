import QtQuick
import TackPiano

// One credited party: its name, what it gave the app and its web address. A click, Space, Return or a
// screen reader's press opens the address (the owner acts on activated()). A plain item rather than a
// button control, so that screen readers are told it is a link.
Item {
    id: entry
    required property var credit
    property ScrollPage page
    property real titleSize: Style.fontL * s
    property real textSize: Style.fontS * s
    signal activated()
    readonly property real s: InfoStyle.s

    width: parent ? parent.width : 0
    height: texts.implicitHeight + 24 * s
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus && page) page.ensureVisible(entry)

    Accessible.role: Accessible.Link
    Accessible.name: credit.name + ", www." + credit.addressText
    Accessible.description: credit.role
    Accessible.focusable: true
    Accessible.onPressAction: entry.activated()
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) entry.activated() }
    Keys.onReturnPressed: entry.activated()
    Keys.onEnterPressed: entry.activated()

    // The keyboard focus: only Tab brings it here.
    Rectangle {
        anchors.fill: parent
        radius: Style.radiusField * entry.s
        color: mouse.containsMouse || entry.activeFocus ? InfoStyle.nav : "transparent"
        FocusRing {
            radius: parent.radius
            visible: entry.activeFocus
        }
    }
    Item {
        anchors.fill: parent
        Column {
            id: texts
            x: 14 * entry.s
            y: 12 * entry.s
            width: parent.width - 28 * entry.s
            spacing: 3 * entry.s
            Text {
                width: parent.width
                text: entry.credit.name
                color: InfoStyle.text
                font.family: Style.robotoBold
                font.bold: true
                font.pixelSize: entry.titleSize
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                text: entry.credit.role
                color: InfoStyle.secondary
                font.family: Style.robotoRegular
                font.pixelSize: entry.textSize
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                text: "www." + entry.credit.addressText
                color: InfoStyle.link
                font.family: Style.robotoRegular
                font.pixelSize: entry.textSize
                font.underline: mouse.containsMouse || entry.activeFocus
                // A long address breaks where it must rather than lose its end in a narrow window.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                Accessible.ignored: true
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.activated()
    }
}
