import QtQuick
import TackPiano

// The essay (essayHGroup): a picture of a tacked hammer beside the scrolling text.
Row {
    id: essayHGroup
    property string title
    property var paragraphs: []
    readonly property real s: InfoStyle.s
    readonly property alias page: essayPage

    spacing: 36 * s
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Column {
        id: pictureColumn
        // A narrow screen gives the whole width to the text.
        visible: essayHGroup.width >= 720 * essayHGroup.s
        width: 210 * essayHGroup.s
        topPadding: 24 * essayHGroup.s
        spacing: 10 * essayHGroup.s
        Image {
            source: "qrc:/qt/qml/TackPiano/assets/images/info/tackHammer.svg"
            width: parent.width
            height: width * 4 / 3
            sourceSize.width: width * 2
            sourceSize.height: height * 2
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "A felt piano hammer with a brass tack pressed into its striking point"
        }
        Text {
            width: parent.width
            text: "A tack in the felt: metal meets the strings."
            color: InfoStyle.secondary
            font.family: Style.myCalibri
            font.italic: true
            font.pixelSize: Style.fontS * essayHGroup.s
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }

    ScrollPage {
        id: essayPage
        objectName: "essayPage"
        width: essayHGroup.width - (pictureColumn.visible ? pictureColumn.width + essayHGroup.spacing : 0)
        height: essayHGroup.height
        spacing: 16 * essayHGroup.s
        Accessible.name: essayHGroup.title

        Item { width: 1; height: 8 * essayHGroup.s }
        Repeater {
            model: essayHGroup.paragraphs
            Text {
                required property string modelData
                width: essayPage.width - 24 * essayHGroup.s
                text: modelData
                color: InfoStyle.text
                font.family: Style.myCalibri
                font.pixelSize: Style.fontL * essayHGroup.s
                lineHeight: 1.3
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Paragraph
                Accessible.name: text
            }
        }
        Item { width: 1; height: 24 * essayHGroup.s }
    }
}
