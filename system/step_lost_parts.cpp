// The parts of a STEP file that its reader made no body of (see system/step_lost_parts.h).
#include "system/step_lost_parts.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_MappedItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationMap.hxx>
#include <StepRepr_RepresentationRelationship.hxx>
#include <StepRepr_RepresentedDefinition.hxx>
#include <StepRepr_ShapeAspect.hxx>
#include <StepRepr_ShapeRepresentationRelationship.hxx>
#include <StepShape_AdvancedBrepShapeRepresentation.hxx>
#include <StepShape_ContextDependentShapeRepresentation.hxx>
#include <StepShape_FaceBasedSurfaceModel.hxx>
#include <StepShape_FacetedBrepShapeRepresentation.hxx>
#include <StepShape_ManifoldSolidBrep.hxx>
#include <StepShape_ManifoldSurfaceShapeRepresentation.hxx>
#include <StepShape_ShellBasedSurfaceModel.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <TransferBRep.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

namespace VEK_System {

namespace {

using Entity = Handle(Standard_Transient);
using EntitySet = std::set<const Standard_Transient*>;

// What an entity of the file stands for among the bodies: a solid, a surface model, or a shape
// representation made for them (whose item may be missing from a damaged file).
enum class BodyItem { kNone, kSolid, kSurface };

BodyItem KindOf(const Entity& entity) {
  if (entity->IsKind(STANDARD_TYPE(StepShape_ManifoldSolidBrep)) ||
      entity->IsKind(STANDARD_TYPE(StepShape_AdvancedBrepShapeRepresentation)) ||
      entity->IsKind(STANDARD_TYPE(StepShape_FacetedBrepShapeRepresentation)))
    return BodyItem::kSolid;
  if (entity->IsKind(STANDARD_TYPE(StepShape_ShellBasedSurfaceModel)) ||
      entity->IsKind(STANDARD_TYPE(StepShape_FaceBasedSurfaceModel)) ||
      entity->IsKind(STANDARD_TYPE(StepShape_ManifoldSurfaceShapeRepresentation)))
    return BodyItem::kSurface;
  return BodyItem::kNone;
}

int Count(const TopoDS_Shape& shape, TopAbs_ShapeEnum type) {
  int count = 0;
  if (shape.IsNull()) return count;
  for (TopExp_Explorer explorer(shape, type); explorer.More(); explorer.Next()) ++count;
  return count;
}

std::string Text(const Handle(TCollection_HAsciiString) & text) {
  if (text.IsNull()) return std::string();
  std::string value = text->ToCString();
  const std::size_t first = value.find_first_not_of(" \t");
  const std::size_t last = value.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : value.substr(first, last + 1 - first);
}

std::string PartName(const Handle(StepBasic_ProductDefinition) & definition) {
  if (definition.IsNull() || definition->Formation().IsNull() || definition->Formation()->OfProduct().IsNull())
    return std::string();
  return Text(definition->Formation()->OfProduct()->Name());
}

// The product definition that a shape definition stands for, directly or through a shape aspect.
Handle(StepBasic_ProductDefinition) DefinitionOf(const Handle(StepRepr_PropertyDefinitionRepresentation) & shape) {
  const StepRepr_RepresentedDefinition represented = shape->Definition();
  const Handle(StepRepr_PropertyDefinition) property = represented.PropertyDefinition();
  if (!property.IsNull()) return property->Definition().ProductDefinition();
  const Handle(StepRepr_ShapeAspect) aspect = represented.ShapeAspect();
  if (!aspect.IsNull() && !aspect->OfShape().IsNull()) return aspect->OfShape()->Definition().ProductDefinition();
  return Handle(StepBasic_ProductDefinition)();
}

class LostPartsFinder {
 public:
  explicit LostPartsFinder(STEPControl_Reader& reader)
      : model_(reader.StepModel()),
        graph_(reader.WS()->Graph()),
        process_(reader.WS()->TransferReader()->TransientProcess()) {}

  std::vector<LostPart> Find() {
    std::vector<LostPart> lost;
    if (model_.IsNull() || process_.IsNull()) return lost;
    std::vector<Entity> items, instances, placements;
    for (Standard_Integer i = 1; i <= model_->NbEntities(); ++i) {
      const Entity& entity = model_->Value(i);
      if (KindOf(entity) != BodyItem::kNone) items.push_back(entity);
      if (entity->IsKind(STANDARD_TYPE(StepRepr_NextAssemblyUsageOccurrence))) instances.push_back(entity);
      if (entity->IsKind(STANDARD_TYPE(StepShape_ContextDependentShapeRepresentation))) placements.push_back(entity);
    }
    GroupRepresentations();
    // Solids and surface models before the representations that list them.
    std::stable_partition(items.begin(), items.end(),
                          [](const Entity& item) { return !item->IsKind(STANDARD_TYPE(StepRepr_Representation)); });
    // What the file declares: the parts whose shapes hold bodies, and the assemblies that place them.
    std::vector<std::vector<Handle(StepBasic_ProductDefinition)>> owners;
    for (const Entity& item : items) {
      owners.push_back(OwnersOf(item));
      for (const auto& owner : owners.back()) MarkWithBodies(owner);
    }
    // Against what the transfer gave: solids first (their representations only where no item of
    // theirs is listed), then instances, then placements.
    EntitySet lostItems;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (HoldsAny(items[i], lostItems)) continue;
      const std::string what = ItemLoss(items[i]);
      if (what.empty()) continue;
      lostItems.insert(items[i].get());
      for (const auto& owner : owners[i]) lostParts_.insert(owner.get());
      lost.push_back({owners[i].empty() ? std::string() : PartName(owners[i].front()), what});
    }
    for (const Entity& entity : instances) {
      const auto instance = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(entity);
      Handle(StepBasic_ProductDefinition) part = instance->RelatedProductDefinition();
      const std::string what = InstanceLoss(instance, part);
      if (!what.empty()) lost.push_back({PartName(part), what});
    }
    for (const Entity& entity : placements) {
      const auto placement = Handle(StepShape_ContextDependentShapeRepresentation)::DownCast(entity);
      Handle(StepBasic_ProductDefinition) part;
      const std::string what = PlacementLoss(placement, part);
      if (!what.empty()) lost.push_back({PartName(part), what});
    }
    return lost;
  }

 private:
  std::string Label(const Entity& entity) const { return "#" + std::to_string(model_->IdentLabel(entity)); }

  TopoDS_Shape ShapeOf(const Entity& entity) const { return TransferBRep::ShapeResult(process_, entity); }

  // Why the transfer gave nothing for `entity`: the first entity that the file's reader could not
  // read where there is one (the damage), or else its own failure or the transfer's first.
  std::string Why(const Entity& entity) {
    const std::string& damage = LoadFailure();
    if (!damage.empty()) return damage;
    const Handle(Interface_Check) own = process_->Check(entity);
    if (!own.IsNull() && own->NbFails() > 0) return Text(own->Fail(1));
    return TransferFailure();
  }

  // The first entity that the file's reader could not read, and why; empty for none. Found once.
  const std::string& LoadFailure() {
    if (!loadFailure_.known) {
      loadFailure_.known = true;
      for (Standard_Integer i = 1; i <= model_->NbEntities() && loadFailure_.text.empty(); ++i) {
        const Handle(Interface_Check)& check = model_->Check(i, true);
        if (!check.IsNull() && check->NbFails() > 0)
          loadFailure_.text = Label(model_->Value(i)) + ": " + Text(check->Fail(1));
      }
    }
    return loadFailure_.text;
  }

  // The transfer's first failure; empty for none. Found once.
  const std::string& TransferFailure() {
    if (!transferFailure_.known) {
      transferFailure_.known = true;
      Interface_CheckIterator checks = process_->CheckList(true);
      for (checks.Start(); checks.More() && transferFailure_.text.empty(); checks.Next()) {
        const Handle(Interface_Check)& check = checks.Value();
        if (check->NbFails() == 0) continue;
        transferFailure_.text =
            (check->HasEntity() ? Label(check->Entity()) + ": " : std::string()) + Text(check->Fail(1));
      }
    }
    return transferFailure_.text;
  }

  static std::string WithWhy(const std::string& what, const std::string& why) {
    return why.empty() ? what : what + " (" + why + ")";
  }

  // What became of a solid or surface model that gave no body; empty when it gave one.
  std::string ItemLoss(const Entity& item) {
    const bool solid = KindOf(item) == BodyItem::kSolid;
    const bool representation = item->IsKind(STANDARD_TYPE(StepRepr_Representation));
    const std::string name = std::string(representation ? "its shape representation "
                                         : solid        ? "its solid "
                                                        : "its surface model ") +
                             Label(item);
    const TopoDS_Shape shape = ShapeOf(item);
    const int faces = Count(shape, TopAbs_FACE);
    if (solid ? Count(shape, TopAbs_SOLID) > 0 : faces > 0) return std::string();
    if (faces == 0) return WithWhy(name + " gave no shape", Why(item));
    return WithWhy(name + " came apart into " + std::to_string(faces) + (faces == 1 ? " face" : " faces"), Why(item));
  }

  // What became of an instance of a part in an assembly; empty when it gave its part's shape, or
  // its part has no body or is listed as lost itself. An instance that names no part but gave a
  // shape is lost only where its part is then read as a model of its own as well.
  std::string InstanceLoss(const Handle(StepRepr_NextAssemblyUsageOccurrence) & instance,
                           Handle(StepBasic_ProductDefinition) & part) {
    // An instance is named by its name, else by its identifier, and by its number in the file.
    std::string given = Text(instance->Name());
    if (given.empty()) given = Text(instance->Id());
    const std::string name =
        "its instance " + (given.empty() ? std::string() : "'" + given + "' ") + "(" + Label(instance) + ")";
    const bool shaped = Count(ShapeOf(instance), TopAbs_FACE) > 0;
    if (part.IsNull()) {
      if (!shaped) return WithWhy(name + " names no part and gave no shape", Why(instance));
      part = PlacedPart(instance);
      if (part.IsNull() || !IsRoot(part)) return std::string();
      return WithWhy(name + " names no part, so the part is also read on its own, away from its place", Why(instance));
    }
    if (shaped || lostParts_.count(part.get()) != 0 || withBodies_.count(part.get()) == 0) return std::string();
    return WithWhy(name + " gave no shape", Why(instance));
  }

  // The part that an instance places, found as the reader finds it: through its placement.
  Handle(StepBasic_ProductDefinition) PlacedPart(const Entity& instance) {
    for (Interface_EntityIterator shape = graph_.Sharings(instance); shape.More(); shape.Next()) {
      if (!shape.Value()->IsKind(STANDARD_TYPE(StepRepr_ProductDefinitionShape))) continue;
      for (Interface_EntityIterator user = graph_.Sharings(shape.Value()); user.More(); user.Next()) {
        const auto placement = Handle(StepShape_ContextDependentShapeRepresentation)::DownCast(user.Value());
        if (placement.IsNull() || placement->RepresentationRelation().IsNull() ||
            placement->RepresentationRelation()->Rep1().IsNull())
          continue;
        const auto owners = OwnersOf(placement->RepresentationRelation()->Rep1());
        if (!owners.empty()) return owners.front();
      }
    }
    return Handle(StepBasic_ProductDefinition)();
  }

  // Whether no instance places the part: the reader reads it as a model of its own.
  bool IsRoot(const Handle(StepBasic_ProductDefinition) & part) const {
    for (Interface_EntityIterator user = graph_.Sharings(part); user.More(); user.Next()) {
      const auto instance = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(user.Value());
      if (!instance.IsNull() && instance->RelatedProductDefinition() == part) return false;
    }
    return true;
  }

  // Whether a representation lists one of `entities` among its items.
  static bool HoldsAny(const Entity& entity, const EntitySet& entities) {
    const auto representation = Handle(StepRepr_Representation)::DownCast(entity);
    if (representation.IsNull() || representation->Items().IsNull()) return false;
    for (Standard_Integer i = 1; i <= representation->NbItems(); ++i)
      if (entities.count(representation->ItemsValue(i).get()) != 0) return true;
    return false;
  }

  // What became of a placement of a part (in an assembly) whose instance the file lacks: the
  // reader finds placements only through their instances.
  std::string PlacementLoss(const Handle(StepShape_ContextDependentShapeRepresentation) & placement,
                            Handle(StepBasic_ProductDefinition) & part) {
    const Handle(StepRepr_ProductDefinitionShape) shape = placement->RepresentedProductRelation();
    if (!shape.IsNull() && !shape->Definition().ProductDefinitionRelationship().IsNull()) return std::string();
    const Handle(StepRepr_ShapeRepresentationRelationship) relationship = placement->RepresentationRelation();
    if (relationship.IsNull() || relationship->Rep1().IsNull()) return std::string();
    for (const auto& owner : OwnersOf(relationship->Rep1())) {
      if (lostParts_.count(owner.get()) != 0 || withBodies_.count(owner.get()) == 0) continue;
      part = owner;
      return WithWhy("a placement of it (" + Label(placement) + ") belongs to no instance", Why(placement));
    }
    return std::string();
  }

  // Groups the file's representations that describe one shape: those related other than by a
  // placement in an assembly, and a representation with those it maps; and gives each group the
  // product definitions whose shape it is. In one pass over the file, whatever its chains.
  void GroupRepresentations() {
    for (Standard_Integer i = 1; i <= model_->NbEntities(); ++i) {
      const Entity& entity = model_->Value(i);
      if (const auto related = Handle(StepRepr_RepresentationRelationship)::DownCast(entity)) {
        if (!related->Rep1().IsNull() && !related->Rep2().IsNull() && !IsPlacement(related))
          Join(related->Rep1().get(), related->Rep2().get());
      } else if (const auto mapped = Handle(StepRepr_MappedItem)::DownCast(entity)) {
        if (mapped->MappingSource().IsNull() || mapped->MappingSource()->MappedRepresentation().IsNull()) continue;
        for (Interface_EntityIterator holder = graph_.Sharings(mapped); holder.More(); holder.Next())
          if (holder.Value()->IsKind(STANDARD_TYPE(StepRepr_Representation)))
            Join(holder.Value().get(), mapped->MappingSource()->MappedRepresentation().get());
      }
    }
    for (Standard_Integer i = 1; i <= model_->NbEntities(); ++i) {
      const auto shape = Handle(StepRepr_PropertyDefinitionRepresentation)::DownCast(model_->Value(i));
      if (shape.IsNull() || shape->UsedRepresentation().IsNull()) continue;
      const Handle(StepBasic_ProductDefinition) owner = DefinitionOf(shape);
      if (owner.IsNull()) continue;
      auto& owners = groupOwners_[Group(shape->UsedRepresentation().get())];
      if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    }
  }

  // The group of a representation (the representation that stands for it).
  const Standard_Transient* Group(const Standard_Transient* representation) {
    const Standard_Transient* root = representation;
    for (auto up = parents_.find(root); up != parents_.end() && up->second != root; up = parents_.find(root))
      root = up->second;
    // Shortened for the next time.
    for (auto up = parents_.find(representation); up != parents_.end() && up->second != root;
         up = parents_.find(representation)) {
      representation = up->second;
      up->second = root;
    }
    return root;
  }

  void Join(const Standard_Transient* a, const Standard_Transient* b) {
    const Standard_Transient* rootA = Group(a);
    const Standard_Transient* rootB = Group(b);
    if (rootA != rootB) parents_[rootA] = rootB;
  }

  // The product definitions whose shape holds `start`: a representation, or an item of the
  // representations that list it.
  std::vector<Handle(StepBasic_ProductDefinition)> OwnersOf(const Entity& start) {
    std::vector<const Standard_Transient*> groups;
    if (start->IsKind(STANDARD_TYPE(StepRepr_Representation))) groups.push_back(Group(start.get()));
    else
      for (Interface_EntityIterator user = graph_.Sharings(start); user.More(); user.Next())
        if (user.Value()->IsKind(STANDARD_TYPE(StepRepr_Representation))) groups.push_back(Group(user.Value().get()));
    std::vector<Handle(StepBasic_ProductDefinition)> owners;
    for (const Standard_Transient* group : groups) {
      const auto found = groupOwners_.find(group);
      if (found == groupOwners_.end()) continue;
      for (const auto& owner : found->second)
        if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    }
    return owners;
  }

  // Whether a relationship of representations places a part in an assembly.
  bool IsPlacement(const Handle(StepRepr_RepresentationRelationship) & relationship) const {
    for (Interface_EntityIterator user = graph_.Sharings(relationship); user.More(); user.Next())
      if (user.Value()->IsKind(STANDARD_TYPE(StepShape_ContextDependentShapeRepresentation))) return true;
    return false;
  }

  // Marks a part whose shape holds a body, and every assembly that places it, at any depth.
  void MarkWithBodies(const Handle(StepBasic_ProductDefinition) & part) {
    std::vector<Handle(StepBasic_ProductDefinition)> next;
    if (withBodies_.insert(part.get()).second) next.push_back(part);
    while (!next.empty()) {
      const Handle(StepBasic_ProductDefinition) current = next.back();
      next.pop_back();
      for (Interface_EntityIterator user = graph_.Sharings(current); user.More(); user.Next()) {
        const auto instance = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(user.Value());
        if (instance.IsNull() || instance->RelatedProductDefinition() != current) continue;
        const Handle(StepBasic_ProductDefinition) assembly = instance->RelatingProductDefinition();
        if (!assembly.IsNull() && withBodies_.insert(assembly.get()).second) next.push_back(assembly);
      }
    }
  }

  Handle(StepData_StepModel) model_;
  const Interface_Graph& graph_;
  Handle(Transfer_TransientProcess) process_;
  std::unordered_map<const Standard_Transient*, const Standard_Transient*> parents_;  // representation groups
  std::unordered_map<const Standard_Transient*, std::vector<Handle(StepBasic_ProductDefinition)>> groupOwners_;
  struct Found {
    bool known = false;
    std::string text;
  };
  Found loadFailure_, transferFailure_;
  EntitySet withBodies_;  // parts whose shape holds a solid or surface model, at any depth
  EntitySet lostParts_;   // parts listed as lost for a solid or surface model of their own
};

}  // namespace

std::vector<LostPart> FindLostParts(STEPControl_Reader& reader) { return LostPartsFinder(reader).Find(); }

}  // namespace VEK_System
