package Fleet {
    import QuarveViews::*;
    import QuarveViews::TableViewDefinitions::*;
    import QuarveViews::MatrixViewDefinitions::*;

    // The kinds live in their own package, so views that expose `Fleet::*` list only the fleet.
    package Kinds {
        part def Piston;
        part def Engine { part piston : Piston; }
        part def Wheel;
        part def Vehicle {
            attribute mass = 1000;
            part engine : Engine;
            part wheels : Wheel;
        }
        part def Depot;
    }
    import Kinds::*;

    part car : Vehicle { attribute :>> mass = 1200; }
    part van : Vehicle { attribute :>> mass = 2100; }
    part truck : Vehicle { attribute :>> mass = 7500; }

    part north : Depot;
    part south : Depot;
    connect car to north;
    connect van to south;
    connect truck to south;

    view vehicles : TableView {
        expose Fleet::*;
        filter @Vehicle;
        view vehicleName :> columnViews { attribute :>> featureRepresentation = ColRep::name; }
        view vehicleMass :> columnViews {
            ref :>> columnFeature = QV::NamedUsage(baseViewElement, "mass", QV::NameType::name,
                                                   QV::UsageKind::attributeUsage);
            attribute :>> featureRepresentation = ColRep::featureValue;
        }
    }

    view structure : HierarchicalTableView {
        expose Kinds::Vehicle;
        view partName :> columnViews { ref :>> columnFeature = baseViewElement; }
    }

    view routes : MatrixView {
        view :>> rowView { expose Fleet::*; filter @Vehicle; }
        view :>> columnView { expose Fleet::*; filter @Depot; }
        view :>> cellView { expose Fleet::*; }
    }
}
