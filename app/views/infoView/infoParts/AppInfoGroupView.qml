import QtQuick
import TackPiano

// Draws the guide (AppInfoGroup): 30 above the first row, no gap between the rows, each row a picture
// beside its title and text, a line after each. The state picks the label style.
AppInfoGroup {
    id: group
    readonly property real s: InfoStyle.s
    readonly property string styleName: labelStyle

    states: [
        State { name: "tablet" },
        State { name: "phone" }
    ]
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight
    height: implicitHeight

    Column {
        id: column
        width: parent.width
        topPadding: 30 * group.s
        spacing: 0

        Repeater {
            model: group.rows
            Column {
                id: row
                required property var modelData
                required property int index
                width: column.width

                Row {
                    objectName: "appInfoRow" + row.index
                    width: parent.width
                    topPadding: InfoStyle.rowPadding(group.styleName)
                    bottomPadding: InfoStyle.rowPadding(group.styleName)
                    spacing: 20 * group.s

                    Image {
                        source: row.modelData.picture
                        width: InfoStyle.pictureSize(group.styleName)
                        height: width
                        sourceSize.width: width * 2
                        sourceSize.height: height * 2
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                        Accessible.role: Accessible.Graphic
                        Accessible.name: row.modelData.pictureDescription
                    }
                    Column {
                        width: parent.width - InfoStyle.pictureSize(group.styleName) - parent.spacing
                        spacing: 4 * group.s
                        Text {
                            objectName: "appInfoTitle" + row.index
                            width: parent.width
                            text: row.modelData.title
                            color: InfoStyle.text
                            font.family: Style.robotoBold
                            font.bold: true
                            font.pixelSize: InfoStyle.titleSize(group.styleName)
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            objectName: "appInfoLabel" + row.index
                            width: parent.width
                            text: row.modelData.text
                            color: InfoStyle.secondary
                            font.family: Style.robotoRegular
                            font.pixelSize: InfoStyle.textSize(group.styleName)
                            lineHeight: 1.15
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                InfoPageLine {}
            }
        }
    }
}
