import QtQuick
import QtQuick.Controls.Basic
import TackPiano

// One credited party: its name, what it gave the app and its web address. A click, Space, Return or a
// screen reader's press opens the address (the owner acts on activated()).
AbstractButton {
    id: entry
    required property var credit
    property ScrollPage page
    property real titleSize: 21 * s
    property real textSize: 16 * s
    signal activated()
    readonly property real s: InfoStyle.s

    width: parent ? parent.width : 0
    height: texts.implicitHeight + 24 * s
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    onClicked: entry.activated()
    onActiveFocusChanged: if (activeFocus && page) page.ensureVisible(entry)

    Accessible.role: Accessible.Link
    Accessible.name: credit.name + ", www." + credit.addressText
    Accessible.description: credit.role
    // Qt 6.4 buttons ignore the accessibility "Press" action without this.
    Accessible.onPressAction: entry.activated()
    Keys.onReturnPressed: entry.activated()
    Keys.onEnterPressed: entry.activated()

    background: Rectangle {
        radius: 8 * entry.s
        color: entry.hovered || entry.visualFocus ? InfoStyle.nav : "transparent"
        border.color: InfoStyle.focusRing
        border.width: entry.visualFocus ? 3 * entry.s : 0
    }
    contentItem: Item {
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
                font.underline: entry.hovered || entry.visualFocus
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
