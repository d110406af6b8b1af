import QtQuick
import TackPiano

// Draws the tablet's credits (InfoTabletCredits): a scrolling page of five groups holding seven entries.
InfoTabletCredits {
    id: credits
    readonly property real s: InfoStyle.s

    ScrollPage {
        id: scroller
        objectName: "creditsPage"
        anchors.fill: parent
        spacing: 0
        Accessible.name: "Credits"

        Item { width: 1; height: 28 * credits.s }
        Text {
            width: scroller.width - 90 * credits.s
            text: "Credits"
            color: InfoStyle.text
            font.family: Style.robotoBold
            font.bold: true
            font.pixelSize: Style.fontDisplay * credits.s
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: scroller.width - 120 * credits.s
            topPadding: 8 * credits.s
            bottomPadding: 12 * credits.s
            text: "TackPiano is made with the work of the people and projects below. Open one to visit its site."
            color: InfoStyle.secondary
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontM * credits.s
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: credits.groups
            Column {
                id: group
                required property var modelData
                required property int index
                objectName: "group" + (index + 1)
                width: scroller.width - 24 * credits.s
                topPadding: 18 * credits.s
                bottomPadding: 10 * credits.s
                spacing: 2 * credits.s
                Accessible.role: Accessible.Grouping
                Accessible.name: modelData.title

                Text {
                    text: group.modelData.title.toUpperCase()
                    color: InfoStyle.heading
                    font.family: Style.robotoBold
                    font.bold: true
                    font.pixelSize: Style.fontXS * credits.s
                    font.letterSpacing: 1.5 * credits.s
                    bottomPadding: 4 * credits.s
                    Accessible.role: Accessible.Heading
                    Accessible.name: group.modelData.title
                }
                Repeater {
                    model: group.modelData.entries
                    CreditEntry {
                        required property int modelData
                        objectName: "creditEntry" + modelData
                        credit: credits.credits[modelData]
                        page: scroller
                        onActivated: credits.openCredit(modelData)
                    }
                }
            }
        }
        Item { width: 1; height: 24 * credits.s }
    }
}
