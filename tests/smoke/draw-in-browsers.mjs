// Both engines, started as the page's tests start them, each drawing with WebGL (a program
// compiled and linked, as a page's is), for the check that a run's browsers write nothing in the
// home. Usage: node draw-in-browsers.mjs BROWSER_DRIVER TOOLS
import { pathToFileURL } from "node:url";

const [driver, tools] = process.argv.slice(2);
const { launchBrowser, temporaryFolder } = await import(pathToFileURL(driver).href);
const page = "data:text/html,<canvas id=c></canvas><script>" + encodeURIComponent(
    "const gl=document.getElementById('c').getContext('webgl');const p=gl.createProgram();" +
    "for(const [t,src] of [[gl.VERTEX_SHADER,'void main(){gl_Position=vec4(0.0);gl_PointSize=1.0;}']," +
    "[gl.FRAGMENT_SHADER,'void main(){gl_FragColor=vec4(1.0);}']]){const s=gl.createShader(t);" +
    "gl.shaderSource(s,src);gl.compileShader(s);gl.attachShader(p,s);}gl.linkProgram(p);" +
    "gl.useProgram(p);gl.drawArrays(gl.POINTS,0,1);gl.finish();" +
    "document.title=gl.getProgramParameter(p,gl.LINK_STATUS)?'linked':'not linked';") + "</script>";
for (const engine of ["chromium", "firefox"]) {
    const browser = await launchBrowser(engine, { workDir: temporaryFolder(`${engine[0]}-`), tools });
    try {
        const tab = await browser.newPage();
        await tab.goto(page);
        await tab.waitForFunction(() => document.title !== "", { timeout: 60000 });
        const title = await tab.title();
        if (title !== "linked") {
            throw new Error(`${engine} drew no WebGL: ${title}`);
        }
        console.log(`${engine}: drew with WebGL`);
    } finally {
        await browser.close();
    }
}
