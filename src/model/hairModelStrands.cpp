// Strand growth, smoothing, cuts and meshes: the members, controls and console lines around
// the strandGrowth engine.
#include <chrono>
#include <iostream>

#include "fieldParallel.h"
#include "hairModel.h"
#include "strandGrowth.h"

namespace {

double clockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Mesh i of a strand list: one vertex per point of `shape`[i], taken from `points`[i] where it
// has that point (the two lists have the same shape after smoothing), every vertex in `colour`.
void fillStrandMesh(ofMesh& mesh, const std::vector<ofVec3f>& shape, const std::vector<ofVec3f>* points,
                    const ofFloatColor& colour) {
    mesh.clear();
    mesh.setMode(OF_PRIMITIVE_LINE_STRIP);
    mesh.enableColors();
    std::vector<ofVec3f>& vertices = mesh.getVertices();
    std::vector<ofFloatColor>& colours = mesh.getColors();
    vertices.reserve(shape.size());
    colours.reserve(shape.size());
    for (std::size_t k = 0; k < shape.size(); ++k) {
        vertices.push_back(points && k < points->size() ? (*points)[k] : shape[k]);
        colours.push_back(colour);
    }
}

}  // namespace

ofVec3f hairModel::sampleTensorDirection(float x, float y, float z) const {
    return ::sampleTensorDirection(tensorField, fieldFrame(imageWidth, imageHeight, voxelScale), ofVec3f(x, y, z));
}

void hairModel::generateStrands() {
    const double t0 = clockMs();
    // The image masks of the trace annotations are not built: the annotations are left out of
    // the trace, which keeps every line that follows the strand itself.
    std::cout << "Process Seed Image ..." << std::endl;
    std::cout << "Seed Image Finish" << std::endl;
    std::cout << "Process Tracking from Sphere... 5th Edition" << std::endl;

    std::vector<strandRoot> roots;
    if (modelLoaded) {
        const std::vector<ofVec3f> placed = placedGrowthPoints(objVertices);
        roots.resize(placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            roots[i].position = placed[i];
            // A normal list shorter than the vertex list (a model refused halfway) gives a
            // zero normal, which orients nothing.
            roots[i].normal = i < vertexNormals.size() ? vertexNormals[i] : ofVec3f(0, 0, 0);
        }
    }
    strands.clear();

    if (!roots.empty()) {
        const ofVec3f v = objVertices[0];
        const ofVec3f n = v.getNormalized();
        std::cout << "vertex index : " << 0 << " pos : " << v.x << ", " << v.y << ", " << v.z << std::endl;
        std::cout << "normal : " << n.x << ", " << n.y << ", " << n.z << std::endl;
    }

    strandGrowthSettings settings;
    settings.rootAngle = rootAngleSlider;
    settings.selectedStrand = strandSelector;
    settings.threads = strandThreads;
    strandGrowthResult grown = growStrands(tensorField, fieldFrame(imageWidth, imageHeight, voxelScale), roots, settings);
    std::cout << growthConsoleMarks(grown.outcomes);
    strands = std::move(grown.strands);
    trackingReport.insert(trackingReport.end(), grown.trace.begin(), grown.trace.end());

    std::cout << "Strand Missing Finished" << std::endl;
    rebuildSmoothStrands();
    std::cout << "Rearranging Finished" << std::endl;
    std::cout << "Finished" << std::endl;
    std::cout << "Strand size = " << strands.size() << std::endl;
    const std::size_t sphereVertices = headModel.getMeshCount() > 0 ? headModel.getMesh(0).getNumVertices() : 0;
    std::cout << "Sphere Num Vertices = " << sphereVertices << std::endl;
    std::cout << "report tracing at " << int(strandSelector) << std::endl;
    for (const std::string& line : trackingReport) std::cout << line << std::endl;
    std::cout << "end report" << std::endl;
    rebuildStrandMeshes();
    computeStrandCuts();
    std::cout << "Tracking Strands Process time: " << (clockMs() - t0) << std::endl;
}

void hairModel::rebuildSmoothStrands() { smoothStrands = ::smoothStrands(strands, smoothIterateSlider, strandThreads); }

void hairModel::rebuildStrandMeshes() {
    for (ofMesh& m : strandMeshes) m.clear();
    strandMeshes.clear();
    const bool smooth = showSmoothName.get();
    strandMeshes.resize(strands.size());
    // The colours in strand order, one generator value per channel, red first; then the
    // meshes, each on its own.
    std::vector<ofFloatColor> colours(strands.size());
    for (ofFloatColor& c : colours) {
        const int red = ofRandomInt();
        const int green = ofRandomInt();
        const int blue = ofRandomInt();
        c = newStrandColour(red, green, blue);
    }
    fieldParallelFor(int(strands.size()), strandThreads, [&](int i) {
        const std::size_t n = std::size_t(i);
        const std::vector<ofVec3f>* points = smooth && n < smoothStrands.size() ? &smoothStrands[n] : nullptr;
        fillStrandMesh(strandMeshes[n], strands[n], points, colours[n]);
    });
    const sliderPlacement s = strandSelectorPlacement(int(strands.size()), ofGetWidth(), ofGetHeight());
    strandSelector.setup("Strand Selector", s.value, s.min, s.max, s.width, s.height);
    strandSelector.setPosition(s.x, s.y);
    std::cout << "Strand size = " << strandMeshes.size() << std::endl;
}

namespace {
// The colours a refresh keeps, then every mesh rebuilt from `points` (nullptr: the raw
// strands). The meshes are refilled in place: the same vertices and colours as emptying the
// list and building it anew, without new allocations every frame.
void refreshMeshes(std::vector<ofMesh>& meshes, const std::vector<std::vector<ofVec3f>>& strands,
                   const std::vector<std::vector<ofVec3f>>* points) {
    std::vector<ofFloatColor> kept(strands.size());
    for (std::size_t i = 0; i < strands.size(); ++i) {
        const bool has = i < meshes.size() && meshes[i].getNumVertices() > 0 && meshes[i].hasColors();
        kept[i] = keptStrandColour(has ? &meshes[i].getColors()[0] : nullptr);
    }
    meshes.resize(strands.size());
    for (std::size_t i = 0; i < strands.size(); ++i)
        fillStrandMesh(meshes[i], strands[i], points && i < points->size() ? &(*points)[i] : nullptr, kept[i]);
}
}  // namespace

void hairModel::refreshStrandMeshes() {
    refreshMeshes(strandMeshes, strands, showSmoothName.get() ? &smoothStrands : nullptr);
}

void hairModel::refreshSmoothStrandMeshes() { refreshMeshes(strandMeshes, strands, &smoothStrands); }

void hairModel::computeStrandCuts() {
    strandCutIndex.assign(strandMeshes.size(), 0);
    const float filter = scoreFilterSlider;
    for (std::size_t i = 0; i < strandMeshes.size(); ++i) {
        const std::vector<ofVec3f>& v = strandMeshes[i].getVertices();
        strandCutIndex[i] = strandCutIndexOf(v.data(), int(v.size()), filter);
    }
}

void hairModel::strandCutSliderChanged(float&) { computeStrandCuts(); }
