import QtQuick
import TackPiano

// Draws the phone information screen (InfoPhoneView): one scrolling page (the guide, the essay, the
// credits) over a row with the close button.
InfoPhoneView {
    id: view
    readonly property real s: InfoStyle.s
    // Where Tab and Shift+Tab enter the screen.
    readonly property Item firstControl: scroller
    readonly property Item lastControl: closeButton

    states: [
        State { name: "credits" }
    ]

    Rectangle {
        anchors.fill: parent
        color: InfoStyle.page
    }

    ScrollPage {
        id: scroller
        objectName: "infoPage"
        anchors.top: parent.top
        anchors.bottom: closeRow.top
        width: parent.width
        padding: 22 * view.s
        spacing: 0
        Accessible.name: "Guide, essay and credits"

        Text {
            width: parent.width
            text: "How to play"
            color: InfoStyle.text
            font.family: Style.robotoBold
            font.bold: true
            font.pixelSize: Style.font3XL * view.s
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            topPadding: 2 * view.s
            text: view.versionLine
            color: InfoStyle.secondary
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontXS * view.s
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppInfoGroupView {
            objectName: "appInfoGroup"
            state: "phone"
        }

        Item { width: 1; height: 34 * view.s }
        Text {
            width: parent.width
            text: view.essayTitle
            color: InfoStyle.text
            font.family: Style.robotoBold
            font.bold: true
            font.pixelSize: Style.font2XL * view.s
            wrapMode: Text.Wrap
            bottomPadding: 8 * view.s
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: view.essayParagraphs
            Text {
                required property string modelData
                width: scroller.width - 2 * scroller.padding
                bottomPadding: 12 * view.s
                text: modelData
                color: InfoStyle.text
                font.family: Style.myCalibri
                font.pixelSize: Style.fontM * view.s
                lineHeight: 1.25
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Paragraph
                Accessible.name: text
            }
        }
        InfoPageLine {}

        Item { width: 1; height: 26 * view.s }
        Text {
            width: parent.width
            text: "Credits"
            color: InfoStyle.text
            font.family: Style.robotoBold
            font.bold: true
            font.pixelSize: Style.font2XL * view.s
            bottomPadding: 6 * view.s
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: view.credits
            CreditEntry {
                required property var modelData
                required property int index
                objectName: "creditEntry" + index
                credit: modelData
                page: scroller
                titleSize: Style.fontM * view.s
                textSize: Style.fontXS * view.s
                onActivated: view.openCredit(index)
            }
        }
    }

    Rectangle {
        id: closeRow
        anchors.bottom: parent.bottom
        width: parent.width
        height: 76 * view.s
        color: InfoStyle.nav

        ImageButtonView {
            id: closeButton
            objectName: "closeButton"
            anchors.centerIn: parent
            width: 56 * view.s
            height: 56 * view.s
            button: view.closeButton
        }
    }
}
