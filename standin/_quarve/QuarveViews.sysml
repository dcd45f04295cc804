// The view library of the stand-in: the definitions, settings and column vocabulary that the
// tables engine looks up by name. Test and demo material; load it with the model files.
package QuarveViews {
    doc /* View definitions for table, hierarchical table and matrix views. */

    // The anchor of every column chain: the row element.
    view def ContentView {
        ref baseViewElement;
    }

    package TableViewDefinitions {
        enum def Representation {
            declaredName; name; declaredShortName; shortName; qualifiedName;
            featureValue; direction; documentation; specificDocumentation; language;
        }

        view def TableView :> ContentView {
            attribute includeAbstractElements = false;
            attribute includeReferenceElements = false;
            attribute exposeFeaturesAndHeritage = false;
            attribute globalFilter;
            attribute columnOrder;
            attribute maxRowHeight = 125;

            view columnViews {
                attribute featureToRender;
                ref columnFeature;
                attribute featureRepresentation;
                attribute defaultValue;
                attribute notApplicableValue;
                attribute columnFilter;
                attribute columnWidth = 150;
                attribute attributeName;
                attribute featureName;
                attribute documentationName;
                attribute constraintName;
                attribute constraintLanguage;
                attribute languageName;
            }
        }

        view def HierarchicalTableView :> TableView {
            attribute defaultCollapse = false;
            view hierarchicalColumn :> columnViews;
        }
    }

    package MatrixViewDefinitions {
        view def MatrixView :> ContentView {
            attribute includeAbstractElements = false;
            attribute includeReferenceElements = false;
            attribute exposeFeaturesAndHeritage = false;
            attribute verticalColumnNames = false;
            attribute showWeakTraceability = false;
            attribute portsAreTransparent = false;
            attribute representation;
            attribute direction;

            view rowView;
            view columnView;
            view cellView;
        }

        view def EditableMatrixView :> MatrixView;
        view def ConnectionMatrixView :> EditableMatrixView;
        view def AllocationMatrixView :> EditableMatrixView;
        view def RequirementMatrixView :> EditableMatrixView;
    }

    // The navigation calculations that a `columnFeature` chain calls.
    package NavigationSteps {
        enum def UsageKind {
            usage; occurrenceUsage; attributeUsage; itemUsage; partUsage; portUsage;
            connectionUsage; actionUsage; constraintUsage; assertedConstraintUsage; requirementUsage;
        }
        enum def RequirementConstraintKindQV { required; assumed; either; }
        enum def NameType { name; shortName; }

        calc def Owner;
        calc def Subject;
        calc def HeritageList;
        calc def HeritageFan;
        calc def HeritageFirst;
        calc def DefinitionsList;
        calc def DefinitionsFan;
        calc def DefinitionsFirst;
        calc def SpecializationsList;
        calc def SpecializationsFan;
        calc def SpecializationsFirst;
        calc def UsageList;
        calc def UsageFan;
        calc def UsageFirst;
        calc def NamedUsage;
        calc def RequirementConstraintsList;
        calc def RequirementConstraintsFan;
        calc def RequirementConstraintsFirst;
        calc def UsageHTV;
        calc def MetadataUsageTag;
    }

    // The column notation used before `columnFeature`: `featureToRender = CT::name`.
    enum def ColumnType {
        declaredName; name; declaredShortName; shortName; qualifiedName; reqId; documentation;
        owner; heritage; specificDocumentation; attributeValue; namedFeatureValue;
        constraintLanguage {
            enum def ConstraintType { plain; assumed; asserted; required; }
        }
    }

    alias QV for NavigationSteps;
    alias ColRep for TableViewDefinitions::Representation;
    alias CT for ColumnType;
}
